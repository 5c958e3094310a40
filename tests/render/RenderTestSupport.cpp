/*
 * Helpers shared by the render tests: a uniquely named temporary folder that deletes itself, and
 * two ways to run the built renderer. One goes through the shell with stdout and stderr captured
 * to files; the other spawns the program directly, watches its stderr for a cue and then sends it
 * a signal. The rest write and read audio through JUCE's basic formats, build takes from the
 * generated demo phrase, and compare buffers sample by sample.
 */
#include "RenderTestSupport.h"

#include "DemoPhrase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The test's environment is passed on to the spawned renderer.
extern char** environ;

namespace rendertest
{

namespace
{
// mkdtemp picks the name and creates the folder in one step, so no other process (another test
// under ctest -j) can be handed the same one.
juce::File makeUniqueFolder()
{
    std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("cindervale-render-test-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a folder like " + pattern);
    return juce::File(pattern);
}
} // namespace

// makeUniqueFolder throws if it cannot create the folder, so no TempFolder exists without its
// folder.
TempFolder::TempFolder() : folder(makeUniqueFolder()) {}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

// Names only, non-recursive, files and folders alike, sorted so comparisons do not depend on
// directory order.
std::vector<std::string> TempFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        names.push_back(entry.getFile().getFileName().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

namespace
{
// Single-quotes an argument for the shell; each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
} // namespace

ProgramRun runRenderer(const std::vector<std::string>& args, const juce::File& workDir)
{
    // The captured streams go to a folder of their own, so workDir holds only what the program
    // wrote.
    const TempFolder capture;
    const auto outFile = capture.file("out.txt");
    const auto errFile = capture.file("err.txt");
    std::string command = "cd " + quoted(workDir.getFullPathName().toStdString()) + " && " +
                          quoted(CINDERVALE_RENDER_PROGRAM);
    for (const auto& a : args)
        command += " " + quoted(a);
    command += " > " + quoted(outFile.getFullPathName().toStdString()) + " 2> " +
               quoted(errFile.getFullPathName().toStdString()) + " < /dev/null";
    // stdin comes from /dev/null so the program cannot wait for input; a run ended by a signal
    // rather than an exit reports -1.
    const int status = std::system(command.c_str());

    ProgramRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = outFile.loadFileAsString().toStdString();
    run.err = errFile.loadFileAsString().toStdString();
    return run;
}

// Reads stderr one byte at a time until the cue appears or the pipe closes, then signals the
// child, waits for it and reads whatever it wrote afterwards, such as its message on interruption.
InterruptedRun interruptRenderer(const std::vector<std::string>& args, const std::string& cue,
                                 int signal)
{
    InterruptedRun run;
    int errPipe[2];
    if (::pipe(errPipe) != 0)
    {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr becomes the pipe's write end, its copy of the read end is closed, and
    // stdout goes to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> strings{CINDERVALE_RENDER_PROGRAM};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, CINDERVALE_RENDER_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    if (spawned != 0)
    {
        ::close(errPipe[0]);
        ADD_FAILURE() << "cannot start " << CINDERVALE_RENDER_PROGRAM;
        return run;
    }

    char ch = 0;
    while (run.err.find(cue) == std::string::npos && ::read(errPipe[0], &ch, 1) == 1)
        run.err += ch;
    // cueSeen is false if the program ended before printing the cue; it is still signalled and
    // reaped.
    run.cueSeen = run.err.find(cue) != std::string::npos;
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (::read(errPipe[0], &ch, 1) == 1)
        run.err += ch;
    ::close(errPipe[0]);
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
    return bytes;
}

void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension(file.getFileExtension());
    ASSERT_NE(format, nullptr);
    // FileOutputStream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), rate, static_cast<unsigned>(audio.getNumChannels()), bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    // Released only after the writer exists, which then owns the stream.
    stream.release();
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> readAudio(const juce::File& file, double* rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return audio;
}

juce::AudioBuffer<float> guitarExcerpt(double seconds, int channels, double rate)
{
    // Every channel takes the same phrase samples from its start, channel 0 at full level and the
    // others at 0.7; the phrase must hold at least seconds × rate samples.
    const auto phrase = cdvrender::generateDemoPhrase(rate);
    const int n = static_cast<int>(seconds * rate);
    juce::AudioBuffer<float> audio(channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            audio.setSample(c, i, phrase[static_cast<size_t>(i)] * (c == 0 ? 1.0f : 0.7f));
    return audio;
}

juce::AudioBuffer<float> longTake()
{
    // Eight copies of a 14 s stereo excerpt, 112 s in all, back to back.
    const auto piece = guitarExcerpt(14.0, 2);
    constexpr int kRepeats = 8;
    juce::AudioBuffer<float> take(2, piece.getNumSamples() * kRepeats);
    for (int i = 0; i < kRepeats; ++i)
        for (int c = 0; c < 2; ++c)
            take.copyFrom(c, i * piece.getNumSamples(), piece, c, 0, piece.getNumSamples());
    return take;
}

std::string readAndClose(std::FILE* file)
{
    // Flushes buffered writes and rewinds before reading; the temporary file is removed when
    // closed.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

float maxAbsDifference(const juce::AudioBuffer<float>& a, int channelA,
                       const juce::AudioBuffer<float>& b, int channelB)
{
    // Buffers of different lengths give infinity, so any length mismatch fails a comparison with
    // zero or a bound; otherwise this is the largest difference over the shared samples.
    float worst = a.getNumSamples() == b.getNumSamples() ? 0.0f : INFINITY;
    for (int i = 0; i < std::min(a.getNumSamples(), b.getNumSamples()); ++i)
        worst = std::max(worst, std::fabs(a.getSample(channelA, i) - b.getSample(channelB, i)));
    return worst;
}

} // namespace rendertest
