/*
 * File handling for the command-line renderer. It checks and opens the input audio, chooses the
 * output format from the file extension, and refuses output paths that would overwrite the input,
 * an existing file without --force, or a folder. Failures come back as a Failure value carrying an
 * exit code and a message, not as exceptions. StagedAudioWriter::create opens a staged stream and
 * a writer for it. commit finishes that file, reads it back with openInputAudio, and only then
 * lets the staged file replace the target.
 */
#include "AudioFiles.h"

#include <sys/stat.h>

namespace cdvrender
{

// This is the full path as a std::string, used in every message.
std::string pathOf(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

std::variant<std::unique_ptr<juce::AudioFormatReader>, Failure>
openInputAudio(const juce::File& file)
{
    // The existence and folder checks come before opening, so each case gets its own message.
    if (!file.exists())
        return Failure{exitInputUnreadable, "input " + pathOf(file) + ": no such file"};
    if (file.isDirectory())
        return Failure{exitInputUnreadable, "input " + pathOf(file) + " is a folder"};

    auto stream = std::make_unique<juce::FileInputStream>(file);
    // When the stream cannot open, the operating system's message is passed on.
    if (!stream->openedOk())
        return Failure{exitInputUnreadable,
                       "cannot read " + pathOf(file) + ": " +
                           stream->getStatus().getErrorMessage().toStdString()};

    // Only the three formats the renderer promises, whatever else the platform could read.
    juce::AudioFormatManager formats;
    // WAV is registered as the default format.
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);
    formats.registerFormat(new juce::FlacAudioFormat(), false);

    // createReaderFor is handed the stream; a null reader means none of the three formats
    // recognised the data.
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(std::move(stream)));
    if (reader == nullptr)
        return Failure{exitInputUnsupported, pathOf(file) +
                                                 " is not audio that cindervale-render reads "
                                                 "(WAV, AIFF or FLAC), or it is damaged"};
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return Failure{exitInputUnsupported, pathOf(file) + " has " +
                                                 std::to_string(reader->numChannels) +
                                                 " channels; Cindervale takes mono or stereo"};
    // The negated comparison also rejects a NaN sample rate. A length of zero samples is accepted.
    if (!(reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
        return Failure{exitInputUnsupported, pathOf(file) + " has no usable sample rate"};
    return reader;
}

std::variant<OutputFormat, Failure> outputFormatFor(const juce::File& target, int bits)
{
    // The extension is lowercased, so "Mix.WAV" and "Mix.Flac" are accepted.
    const auto ext = target.getFileExtension().toLowerCase();
    if (ext == ".wav" || ext == ".wave")
        return OutputFormat::wav;
    if (ext == ".flac")
    {
        // Only 32 bits is refused here; whether other depths work is left to writer creation.
        if (bits == 32)
            return Failure{exitUsage, "FLAC output is 24-bit; use a .wav file for --bits 32"};
        return OutputFormat::flac;
    }
    // Any other extension, or none at all, is a usage error.
    return Failure{exitUsage, "output " + pathOf(target) +
                                  ": give a .wav or .flac file name (the renderer writes WAV or "
                                  "FLAC)"};
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
    // Equal File objects count as the same file. Otherwise the device and inode are compared, so a
    // hard link or another spelling of the path also matches. If either path cannot be stat'ed (a
    // target not yet made, for example), the files are not the same.
    if (a == b)
        return true;
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    if (::stat(a.getFullPathName().toRawUTF8(), &sa) != 0 ||
        ::stat(b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

MaybeFailure checkOutputPath(const juce::File& target, const juce::File& input, bool force,
                             const char* what)
{
    // A default File as input skips this check. It comes before the existence check, so --force
    // never allows overwriting the input.
    if (input != juce::File() && isSameFile(target, input))
        return Failure{exitOutputRefused, std::string(what) + " " + pathOf(target) +
                                              " is the input file; refusing to overwrite it"};
    if (target.isDirectory())
        return Failure{exitOutputRefused,
                       std::string(what) + " " + pathOf(target) + " is a folder"};
    if (target.exists() && !force)
        return Failure{exitOutputRefused, std::string(what) + " " + pathOf(target) +
                                              " already exists; add --force to replace it"};
    // No folders are created; the parent folder must already exist.
    if (!target.getParentDirectory().isDirectory())
        return Failure{exitFailed,
                       std::string(what) + " " + pathOf(target) + ": the folder does not exist"};
    return std::nullopt;
}

std::variant<std::unique_ptr<StagedAudioWriter>, Failure>
StagedAudioWriter::create(const juce::File& target, OutputFormat format, int bits,
                          double sampleRate, int channels)
{
    // The staged stream is opened first; if it fails, that failure is returned and no writer is
    // made.
    std::unique_ptr<StagedAudioWriter> result(new StagedAudioWriter(target));
    auto opened = result->staged.openStream();
    if (auto* failure = std::get_if<Failure>(&opened))
        return *failure;
    auto stream = std::move(std::get<std::unique_ptr<juce::FileOutputStream>>(opened));

    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (format == OutputFormat::flac)
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    // The writer owns the stream once it has been created.
    auto* writer = audioFormat->createWriterFor(stream.get(), sampleRate,
                                                static_cast<unsigned int>(channels), bits, {}, 0);
    // On failure the stream is still owned by its unique_ptr and is closed on return.
    if (writer == nullptr)
        return Failure{exitFailed, "cannot write " + pathOf(target) + " at " +
                                       std::to_string(static_cast<int>(sampleRate)) + " Hz, " +
                                       std::to_string(bits) + " bit"};
    // Ownership is released only after the writer exists, so the stream is never freed twice.
    stream.release();
    result->audioWriter.reset(writer);
    return result;
}

MaybeFailure StagedAudioWriter::commit(juce::int64 expectedSamples)
{
    // Destroying the writer completes the header and closes the file; its errors are not
    // reported, so read the finished file back before it replaces anything.
    const auto channels = static_cast<int>(audioWriter->getNumChannels());
    // The writer is destroyed before reading back, so the header is complete and the file is
    // closed when the check opens it.
    audioWriter.reset();
    auto check = openInputAudio(staged.temporary());
    const auto* reader = std::get_if<std::unique_ptr<juce::AudioFormatReader>>(&check);
    // Either an unreadable result, a different channel count, or a length other than
    // expectedSamples refuses the commit.
    if (reader == nullptr || static_cast<int>((*reader)->numChannels) != channels ||
        (*reader)->lengthInSamples != expectedSamples)
        return Failure{exitFailed,
                       "could not finish " + pathOf(staged.target()) + " (is the disk full?)"};
    // Only a file that passed the read-back is handed to the staged commit, whose result is
    // returned.
    return staged.commit();
}

} // namespace cdvrender
