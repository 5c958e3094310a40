// The built cindervale-render running many renders: --compare, batches, --jobs.
#include "LoudnessMeter.h"
#include "OutputNames.h"
#include "RenderTestSupport.h"
#include "engine/Voicings.h"
#include "plot/ComparisonSheet.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using rendertest::bytesOf;
using rendertest::readAudio;
using rendertest::runRenderer;
using rendertest::TempFolder;
using rendertest::writeAudio;

namespace
{
// Inputs are written at this rate and the meter here is told the same rate, so loudness is
// measured at the files' own rate.
constexpr double kRate = 48000.0;

// Integrated loudness of a whole buffer in one add call, with every measure enabled.
double integratedLoudness(const juce::AudioBuffer<float>& audio)
{
    cdvrender::LoudnessMeter meter(audio.getNumChannels(), kRate);
    meter.add(audio.getArrayOfReadPointers(), audio.getNumSamples());
    return meter.figures().integratedLufs;
}

// Every file of the folder with its bytes, by name; hidden ones included.
std::map<std::string, juce::MemoryBlock> contentsOf(const juce::File& folder)
{
    // Keyed by file name only, one folder level deep. Map equality therefore compares names and
    // bytes together, which is how parallel and serial outputs are told apart.
    std::map<std::string, juce::MemoryBlock> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        files[entry.getFile().getFileName().toStdString()] = bytesOf(entry.getFile());
    return files;
}
} // namespace

TEST(Compare, TwelveRendersTheirLoudnessMatchedCopiesAndASheetTheSameWithOneWorkerOrTwo)
{
    TempFolder folder;
    const auto take = rendertest::guitarExcerpt(3.0, 1);
    writeAudio(folder.file("take.wav"), take, kRate);
    const double target = integratedLoudness(take);

    // The same take is compared twice into separate folders, with two workers and with one, using
    // both the spaced and the = form of --jobs.
    const auto two = runRenderer({"--compare", "take.wav", "two", "--jobs", "2"}, folder.get());
    ASSERT_EQ(two.exitCode, 0) << two.err;
    const auto one = runRenderer({"--compare", "take.wav", "one", "--jobs=1"}, folder.get());
    ASSERT_EQ(one.exitCode, 0) << one.err;

    const auto files = contentsOf(folder.file("two"));
    // One plain and one matched file per voicing plus the sheet gives 2n + 1 files; any extra
    // file, such as a leftover temporary, breaks the count.
    EXPECT_EQ(files.size(), 2u * cdv::kNumPresetNames + 1u); // nothing else, nothing hidden
    EXPECT_TRUE(files == contentsOf(folder.file("one"))) << "parallel and serial files differ";

    EXPECT_NE(two.out.find("the take itself"), std::string::npos) << two.out;
    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
    {
        const std::string name = cdv::kPresetNames[voicing];
        EXPECT_NE(two.out.find(name), std::string::npos) << name;
        // Output names are take-<stem>.wav and take-<stem>-matched.wav, with the stem built by the
        // same voicingFileStem the renderer uses.
        const std::string stem = "two/take-" + cdvrender::voicingFileStem(voicing, name);
        const auto plain = folder.file((stem + ".wav").c_str());
        const auto matched = folder.file((stem + "-matched.wav").c_str());
        ASSERT_TRUE(plain.existsAsFile() && matched.existsAsFile()) << stem;
        const auto rendered = readAudio(plain);
        const auto levelled = readAudio(matched);
        EXPECT_EQ(rendered.getNumChannels(), 2);
        EXPECT_NEAR(integratedLoudness(levelled), target, 0.1) << name;
        // The copy is the render scaled, not rendered again: one gain over the whole file.
        const double gain = levelled.getRMSLevel(0, 0, levelled.getNumSamples()) /
                            rendered.getRMSLevel(0, 0, rendered.getNumSamples());
        // The gain comes from the channel-0 RMS of both files. One mid-file sample must equal that
        // gain times the render's sample within 1e-4.
        EXPECT_NEAR(levelled.getSample(0, rendered.getNumSamples() / 2),
                    gain * rendered.getSample(0, rendered.getNumSamples() / 2), 1e-4)
            << name;
    }

    // The sheet must decode as an image with exactly the dimensions the plotting code declares.
    const auto sheet = juce::ImageFileFormat::loadFrom(folder.file("two/take-comparison.png"));
    ASSERT_TRUE(sheet.isValid());
    EXPECT_EQ(sheet.getWidth(), cdvrender::kSheetWidth);
    EXPECT_EQ(sheet.getHeight(), cdvrender::kSheetHeight);
}

TEST(Compare, RefusesToReplaceFilesWithoutForceAndTakesNs1FromTheCommandLine)
{
    TempFolder folder;
    writeAudio(folder.file("take.wav"), rendertest::guitarExcerpt(1.0, 1), kRate);
    folder.get().getChildFile("out").createDirectory();
    writeAudio(folder.file("out/take-07-classic-electric-clean.wav"),
               rendertest::guitarExcerpt(0.5, 1), kRate);
    const auto before = contentsOf(folder.file("out"));

    const auto refused = runRenderer({"--compare", "take.wav", "out"}, folder.get());
    // A refusal means exit code 5 and a hint naming --force, with the folder's names and bytes
    // unchanged, so nothing is written before the check.
    EXPECT_EQ(refused.exitCode, 5) << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_TRUE(contentsOf(folder.file("out")) == before);

    const auto forced =
        runRenderer({"--compare", "take.wav", "out", "--force", "--set", "ns1=0"}, folder.get());
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    // Every row's NS1 column reads 0: the setting replaced each voicing's AUTO amount.
    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
    {
        const auto at = forced.out.find(cdv::kPresetNames[voicing]);
        ASSERT_NE(at, std::string::npos);
        // Reads four characters at a fixed offset of 39 from where the voicing name starts in the
        // printed table, so this check depends on that table's layout; "   0" is the value
        // right-aligned in four columns.
        EXPECT_EQ(forced.out.substr(at + 39, 4), "   0") << forced.out.substr(at, 60);
    }
}

TEST(Batch, ABadInputIsReportedAndEveryOtherInputIsWrittenAsASingleRenderWouldBe)
{
    TempFolder folder;
    folder.get().getChildFile("takes").createDirectory();
    writeAudio(folder.file("takes/a.wav"), rendertest::guitarExcerpt(1.5, 1), kRate);
    writeAudio(folder.file("takes/b.wav"), rendertest::guitarExcerpt(1.0, 2), kRate);
    folder.file("takes/c.wav").replaceWithText("not audio");
    folder.file("takes/notes.txt").replaceWithText("not an input");
    writeAudio(folder.file("d.aiff"), rendertest::guitarExcerpt(0.5, 2), kRate, 24);

    // Settings from a saved state, as a host would restore them.
    const auto saved = runRenderer(
        {"--preset", "4", "--set", "output=-2", "--save-state", "voicing.state"}, folder.get());
    // The batch runs below restore voicing.state with --state, so this save must succeed first.
    ASSERT_EQ(saved.exitCode, 0) << saved.err;

    // Runs with one worker into out1 and with two into out2. The takes folder gives a.wav, b.wav
    // and c.wav but not notes.txt; with missing.wav and d.aiff that makes five inputs, two of them
    // failing.
    for (const char* jobs : {"1", "2"})
    {
        const std::string out = std::string("out") + jobs;
        const auto run =
            runRenderer({"takes", "missing.wav", "d.aiff", "--out-dir", out, "--name",
                         "{name}-{voicing}.wav", "--jobs", jobs, "--state", "voicing.state"},
                        folder.get());
        EXPECT_EQ(run.exitCode, 4) << run.err; // the first failure: c.wav is not audio
        EXPECT_NE(run.err.find("c.wav"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("missing.wav: no such file"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("3 of 5 inputs written, 2 failed"), std::string::npos) << run.out;
    }
    const auto written = contentsOf(folder.file("out2"));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : written)
        names.push_back(name);
    // Preset 4's voicing fills {voicing} in the pattern and {name} is the input's stem, so
    // d.aiff's output also ends in .wav.
    const std::string voicing = "-fingerpicking-ballad-acoustic.wav";
    EXPECT_EQ(names, (std::vector<std::string>{"a" + voicing, "b" + voicing, "d" + voicing}));
    EXPECT_TRUE(written == contentsOf(folder.file("out1"))) << "parallel and serial files differ";

    const auto single =
        runRenderer({"takes/b.wav", "b.wav", "--state", "voicing.state", "-q"}, folder.get());
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // Rendering b alone with the same state must give the same bytes as the batch, so batching
    // changes neither the audio nor the file encoding.
    EXPECT_TRUE(bytesOf(folder.file("b.wav")) == written.at("b" + voicing));
}

TEST(Batch, RefusesCollidingOrExistingOutputsBeforeWritingAnything)
{
    TempFolder folder;
    folder.get().getChildFile("x").createDirectory();
    writeAudio(folder.file("a.wav"), rendertest::guitarExcerpt(0.5, 1), kRate);
    writeAudio(folder.file("x/a.wav"), rendertest::guitarExcerpt(0.5, 1), kRate);

    const auto colliding = runRenderer(
        {"a.wav", "x/a.wav", "--out-dir", "out", "--name", "{voicing}.flac"}, folder.get());
    // Two inputs both named a.wav collide under a pattern without {name}, and under the default
    // naming in one out-dir; both are usage errors with exit 2.
    EXPECT_EQ(colliding.exitCode, 2) << colliding.err;
    EXPECT_NE(colliding.err.find("would both be written"), std::string::npos) << colliding.err;

    const auto sameName = runRenderer({"a.wav", "x/a.wav", "--out-dir", "out"}, folder.get());
    EXPECT_EQ(sameName.exitCode, 2) << sameName.err;

    const auto intoItself = runRenderer({"a.wav", "--out-dir", "."}, folder.get());
    // Writing beside the input with the default name would overwrite a.wav itself, so it is
    // refused with exit 5.
    EXPECT_EQ(intoItself.exitCode, 5) << intoItself.err;
    EXPECT_NE(intoItself.err.find("is the input file"), std::string::npos) << intoItself.err;
    // After all three refusals, out holds nothing.
    EXPECT_EQ(folder.file("out").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST(Batch, AnInterruptedBatchLeavesNoPartialFile)
{
    TempFolder folder;
    const auto input = rendertest::longTake();
    writeAudio(folder.file("long1.wav"), input, kRate);
    writeAudio(folder.file("long2.wav"), input, kRate);

    // SIGINT is sent once the renderer prints that the second long take has started, so the
    // interrupt lands while renders are in progress.
    const auto run =
        rendertest::interruptRenderer({folder.path("long1.wav"), folder.path("long2.wav"),
                                       "--out-dir", folder.path("out"), "--jobs", "2"},
                                      "[2/2] long2.wav: started", SIGINT);
    ASSERT_TRUE(run.cueSeen) << run.err;
    ASSERT_TRUE(run.exited) << run.err;
    // 128 plus the signal number is the usual exit status of a process ended by that signal.
    EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.err;
    // Hidden temporary files count too.
    EXPECT_EQ(folder.file("out").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
        << run.err;
}
