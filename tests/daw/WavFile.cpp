/*
 * Reads the samples of a one-channel WAV file, and writes new samples over those of an existing
 * one without touching its headers. Both paths open the file through openMono, which rejects
 * anything the framework's WAV reader cannot open or that has other than one channel. readWav
 * copies the reader's samples into a vector. overwriteWav first checks through the reader that the
 * file holds 32-bit float samples of the same count, then loads the raw bytes, finds where the
 * data chunk starts and writes the samples there. Every error is a std::runtime_error whose
 * message starts with the path.
 */
#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace cdvdaw
{
namespace
{
// Builds, but does not throw, the error; callers write "throw failure(...)" so that each message
// reads "path: what".
std::runtime_error failure(const std::string& path, const std::string& what)
{
    return std::runtime_error(path + ": " + what);
}

// The file through the framework's WAV reader, which must find one channel in it.
std::unique_ptr<juce::AudioFormatReader> openMono(const std::string& path)
{
    auto stream = juce::File(path).createInputStream();
    if (stream == nullptr)
        throw failure(path, "cannot open");
    juce::WavAudioFormat wav;
    // release() hands the stream to the reader; with true it is deleted even when no reader can be
    // made, so it is never leaked.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        throw failure(path, "not a WAV file");
    if (reader->numChannels != 1)
        throw failure(path, "not a one-channel WAV");
    return reader;
}

uint32_t le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Assembles the four bytes least significant first, so the bytes 10 00 00 00 give 16.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Where the samples start. The framework's reader knows but does not tell, so walk the RIFF
// chunks (whose layout the reader has already accepted) up to the data chunk.
size_t dataOffset(const juce::MemoryBlock& file, const std::string& path)
{
    const auto* bytes = static_cast<const char*>(file.getData());
    // Starts past the 12-byte RIFF header, and stops once fewer than 8 bytes remain for a chunk's
    // id and size.
    for (size_t pos = 12; pos + 8 <= file.getSize();)
    {
        if (std::memcmp(bytes + pos, "data", 4) == 0)
            return pos + 8;
        const uint32_t size = le32(bytes + pos + 4);
        // RIFF pads odd-sized chunks to an even length: a 16-byte fmt chunk at 12 moves on to 36,
        // and a 17-byte one also to 38.
        pos += 8 + size + (size & 1);
    }
    throw failure(path, "no data chunk");
}
} // namespace

std::vector<float> readWav(const std::string& path)
{
    const auto reader = openMono(path);
    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(1, length);
    // Reads the whole length from sample 0 into channel 0 of the buffer, taking the file's one
    // channel as the left one.
    if (!reader->read(&buffer, 0, length, 0, true, false))
        throw failure(path, "cannot read the samples");
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + length};
}

void overwriteWav(const std::string& path, const std::vector<float>& samples)
{
    {
        // The reader lives only in this block, so it is closed before the same file is loaded and
        // written below.
        const auto reader = openMono(path);
        if (!reader->usesFloatingPointData || reader->bitsPerSample != 32)
            throw failure(path, "expected a float session file");
        if (static_cast<juce::int64>(samples.size()) != reader->lengthInSamples)
            throw failure(path, "the input's length differs from the region's");
    }
    const juce::File file(path);
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        throw failure(path, "cannot open");
    const size_t offset = dataOffset(bytes, path);
    const size_t length = samples.size() * sizeof(float);
    // The samples must fit within the bytes loaded, or the write would run past the data chunk.
    if (offset + length > bytes.getSize())
        throw failure(path, "the data chunk runs past the end of the file");
    // Float samples are stored little-endian, as this machine holds them.
    juce::FileOutputStream out(file); // opens without truncating
    if (out.failedToOpen() || !out.setPosition(static_cast<juce::int64>(offset)) ||
        !out.write(samples.data(), length))
        throw failure(path, "cannot write");
    // Write errors can appear only on flushing, so the status is checked after it.
    out.flush();
    if (out.getStatus().failed())
        throw failure(path, "cannot write");
}
} // namespace cdvdaw
