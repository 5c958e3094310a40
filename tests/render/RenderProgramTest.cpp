// The built cindervale-render program, run as a user would.
#include "RenderTestSupport.h"
#include "engine/Voicings.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>

using rendertest::maxAbsDifference;
using rendertest::readAudio;
using rendertest::runRenderer;
using rendertest::TempFolder;
using rendertest::writeAudio;

namespace
{
// The rate most takes here are written at; counts such as 72000 samples for a 1.5 s tail follow
// from it.
constexpr double kRate = 48000.0;

// Reads the values in the order of cdv::ids::all, so index i of the result pairs with ids::all[i].
std::vector<float> parameterValues(CindervaleAudioProcessor& p)
{
    std::vector<float> values;
    for (const char* id : cdv::ids::all)
        values.push_back(p.apvts.getRawParameterValue(id)->load());
    return values;
}

// A failed ASSERT in a void helper returns from the helper only, and the calling test carries on.
void loadStateFile(CindervaleAudioProcessor& p, const juce::File& file)
{
    juce::MemoryBlock blob;
    ASSERT_TRUE(file.loadFileAsData(blob)) << file.getFullPathName();
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

// Largest absolute sample over all channels, or 0 for an empty buffer.
float peakOf(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max(peak, audio.getMagnitude(c, 0, audio.getNumSamples()));
    return peak;
}
} // namespace

// Every case must fail with its exit code, print "error: " and its reason to stderr, print nothing
// to stdout and leave the folder listing as it was; the bytes of existing.wav are compared
// afterwards, so a rewrite under the same name is caught too.
TEST(RenderProgram, ErrorsExitWithTheirCodeSayWhyAndWriteNothing)
{
    TempFolder folder;
    writeAudio(folder.file("in.wav"), rendertest::guitarExcerpt(1.0, 1), kRate);
    writeAudio(folder.file("stereo.wav"), rendertest::guitarExcerpt(1.0, 2), kRate);
    writeAudio(folder.file("three.wav"), rendertest::guitarExcerpt(0.2, 3), kRate);
    writeAudio(folder.file("existing.wav"), rendertest::guitarExcerpt(0.1, 1), kRate);
    folder.file("notes.wav").replaceWithText("not audio at all");
    folder.file("bad.state").replaceWithText("<Cindervale/>");
    folder.file("sub").createDirectory();
    // Names present before any run; each failing run must leave exactly these.
    const auto before = folder.entries();
    juce::MemoryBlock existing;
    folder.file("existing.wav").loadFileAsData(existing);

    // The cases show the code groups: 1 for a missing output folder, 2 for bad options, 3 for an
    // input or state that cannot be read, 4 for input that is not usable audio, and 5 for a path
    // clash or an existing file without --force.
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"missing.wav", "out.wav"}, 3, "no such file"},
        {{"sub", "out.wav"}, 3, "is a folder"},
        {{"notes.wav", "out.wav"}, 4, "(WAV, AIFF or FLAC)"},
        {{"three.wav", "out.wav"}, 4, "3 channels"},
        {{"in.wav", "out.wav", "--set", "volume=3"}, 2, "valid IDs: preset, bypass, ns1"},
        {{"in.wav", "out.wav", "--set", "ns1=abc"}, 2, "ns1=\"abc\""},
        {{"in.wav", "out.wav", "--set", "output=99"}, 2, "outside the range -24.0 dB to +12.0 dB"},
        {{"in.wav", "out.wav", "--preset", "Jazz"}, 2, "11  Aggressive Funk / Tight Rhythm"},
        {{"in.wav", "in.wav"}, 5, "is the input file"},
        {{"in.wav", "./sub/../in.wav", "--force"}, 5, "is the input file"},
        {{"in.wav", "out.wav", "--plot", "in.wav", "--force"}, 5, "is the input file"},
        {{"in.wav", "existing.wav"}, 5, "--force"},
        {{"in.wav", "out.wav", "--save-state", "existing.wav"}, 5, "--force"},
        {{"in.wav", "out.mp3"}, 2, ".wav or .flac"},
        {{"in.wav", "out.flac", "--bits", "32"}, 2, "FLAC output is 24-bit"},
        {{"in.wav", "out.wav", "--plot", "p.jpg"}, 2, ".png"},
        {{"in.wav", "out.wav", "--plot", "out.wav"}, 2, "same file"},
        {{"in.wav", "nowhere/out.wav"}, 1, "folder does not exist"},
        {{"in.wav", "out.wav", "--state", "bad.state"}, 3, "not a Cindervale state"},
        {{"in.wav", "out.wav", "--state", "none.state"}, 3, "no such file"},
        {{"stereo.wav", "out.wav", "--channels", "1"}, 2, "stereo input renders only to stereo"},
        {{"in.wav", "out.wav", "--block", "0"}, 2, "--block"},
    };
    for (const auto& c : cases)
    {
        const auto run = runRenderer(c.args, folder.get());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find("error: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(folder.entries(), before) << run.err;
    }
    juce::MemoryBlock after;
    folder.file("existing.wav").loadFileAsData(after);
    EXPECT_EQ(existing, after);
}

TEST(RenderProgram, AnInterruptedRenderLeavesNoPartialFile)
{
    TempFolder folder;
    // Eight 14 s copies give 112 s of stereo, long enough for the render to be still running at
    // its first progress line.
    const auto input = rendertest::longTake();
    writeAudio(folder.file("long.wav"), input, kRate);

    // Stopped at the first progress line, while the render is still running.
    const auto run = rendertest::interruptRenderer(
        {folder.path("long.wav"), folder.path("out.wav"), "--plot", folder.path("out.png")}, "10 %",
        SIGTERM);
    ASSERT_TRUE(run.cueSeen) << run.err;
    ASSERT_TRUE(run.exited) << run.err;
    // Exiting normally with 128 + SIGTERM, rather than dying from the signal, shows the program
    // caught the signal and exited on its own.
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"long.wav"});
}

TEST(RenderProgram, BypassPassesTheInputThroughBitForBit)
{
    TempFolder folder;
    const auto input = rendertest::guitarExcerpt(2.0, 1);
    writeAudio(folder.file("in.wav"), input, kRate);
    // Even with a loud voicing and +12 dB set, bypass must reproduce the input; 32-bit float and
    // no tail make a sample-exact, same-length comparison possible.
    const auto run = runRenderer({"in.wav", "out.wav", "--bypass", "--bits", "32", "--tail", "0",
                                  "--preset", "11", "--set", "output=+12"},
                                 folder.get());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto output = readAudio(folder.file("out.wav"));
    ASSERT_EQ(output.getNumChannels(), 2); // mono in, stereo out by default
    EXPECT_EQ(maxAbsDifference(output, 0, input, 0), 0.0f);
    EXPECT_EQ(maxAbsDifference(output, 1, input, 0), 0.0f);
}

TEST(RenderProgram, OutputGainScalesTheResultAndTheBlockSizeChangesNothing)
{
    TempFolder folder;
    writeAudio(folder.file("in.wav"), rendertest::guitarExcerpt(3.0, 2), kRate);
    const std::vector<std::string> common{
        "in.wav", "--bits", "32", "--tail", "0", "--preset", "Classic Electric Clean",
        "--set",  "ns1=40"};
    // Puts the output name after the input at index 1, then appends the extra options, so they
    // follow the common ones.
    auto render = [&](const char* name, std::vector<std::string> extra)
    {
        auto args = common;
        args.insert(args.begin() + 1, name);
        args.insert(args.end(), extra.begin(), extra.end());
        const auto run = runRenderer(args, folder.get());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readAudio(folder.file(name));
    };
    const auto reference = render("a.wav", {});
    const auto oddBlocks = render("b.wav", {"--block", "100"});
    const auto quieter = render("c.wav", {"--set", "output=-6"});
    // With no tail the length is the input's 3 s × 48000 = 144000 samples.
    ASSERT_EQ(reference.getNumSamples(), 3 * 48000);
    // A silent render would let both comparisons below pass trivially.
    ASSERT_GT(peakOf(reference), 0.05f);

    // A 100-sample block must give output identical to the default block size.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(maxAbsDifference(reference, c, oddBlocks, c), 0.0f);

    juce::AudioBuffer<float> scaled(reference);
    // -6 dB is a factor of 10^(-6/20) ≈ 0.501; the quieter render must match the scaled reference
    // to within 1e-5 of its peak.
    scaled.applyGain(std::pow(10.0f, -6.0f / 20.0f));
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(maxAbsDifference(scaled, c, quieter, c), 1e-5f * peakOf(reference));
}

TEST(RenderProgram, TheTempoReachesTheDelayThroughThePlayHead)
{
    TempFolder folder;
    // A short click, then silence: the delay alone (mix 100 %, reverb off) echoes it.
    juce::AudioBuffer<float> click(1, static_cast<int>(2.0 * kRate));
    click.clear();
    // The click starts at 0.1 s, sample 4800; its 240 samples alternate in sign and decay as
    // e^(-i/40), ending 5 ms later.
    const int clickAt = static_cast<int>(0.1 * kRate);
    for (int i = 0; i < 240; ++i)
        click.setSample(0, clickAt + i, 0.5f * std::exp(-i / 40.0f) * (i % 2 == 0 ? 1.0f : -1.0f));
    writeAudio(folder.file("click.wav"), click, kRate);

    auto echoDelay = [&](const char* bpm)
    {
        const auto run = runRenderer({"click.wav", "echo.wav", "--force", "--bits", "32", "--tail",
                                      "0", "--preset", "7", "--set", "reverb_on=off", "--set",
                                      "delay_mix=100", "--bpm", bpm},
                                     folder.get());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const auto out = readAudio(folder.file("echo.wav"));
        // Strict > keeps the first of equal maxima on the left channel; with the mix at 100 % this
        // loudest sample is taken as the echo, and its distance from the click is returned in
        // seconds.
        int loudest = 0;
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (std::fabs(out.getSample(0, i)) > std::fabs(out.getSample(0, loudest)))
                loudest = i;
        return (loudest - clickAt) / kRate;
    };
    // Voicing 7 echoes after three quarters of a beat.
    EXPECT_NEAR(echoDelay("120"), 0.375, 0.015);
    // At 60 bpm a beat lasts 1 s, so three quarters is 0.75 s; at 120 bpm it is 0.375 s, each
    // within 15 ms.
    EXPECT_NEAR(echoDelay("60"), 0.75, 0.015);
}

TEST(RenderProgram, TailRunsUntilTheOutputHasDiedAwayOrForTheGivenTime)
{
    TempFolder folder;
    const auto input = rendertest::guitarExcerpt(2.0, 1);
    writeAudio(folder.file("in.wav"), input, kRate);
    auto lengthWith = [&](std::vector<std::string> extra)
    {
        std::vector<std::string> args{"in.wav", "out.wav", "--force", "--bits", "32"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto run = runRenderer(args, folder.get());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readAudio(folder.file("out.wav"));
    };
    EXPECT_EQ(lengthWith({"--tail", "0"}).getNumSamples(), input.getNumSamples());
    // A 1.5 s tail adds 1.5 × 48000 = 72000 samples to the take.
    EXPECT_EQ(lengthWith({"--tail", "1.5"}).getNumSamples(), input.getNumSamples() + 72000);

    // With no --tail the length is decided by the output dying away; the test bounds it between
    // half a second and eight seconds past the take.
    const auto automatic = lengthWith({});
    const int n = automatic.getNumSamples();
    EXPECT_GT(n, input.getNumSamples() + 24000); // reverb and delay ring on
    EXPECT_LE(n, input.getNumSamples() + 8 * 48000);
    // -90 dB as a gain is 10^(-4.5), about 3.2e-5.
    const float floor = std::pow(10.0f, -90.0f / 20.0f);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LT(automatic.getMagnitude(c, n - 24000, 24000), floor);
        EXPECT_GE(automatic.getMagnitude(0, n - 24001, 1) + automatic.getMagnitude(1, n - 24001, 1),
                  floor); // it stops as soon as the half second of quiet is complete
    }
}

// A 24-bit stereo AIFF at 44100 Hz is rendered to FLAC and to 32-bit WAV; the FLAC must keep the
// rate and channels, hold 1 s plus a 0.5 s tail, 44100 + 22050 samples, and differ from the float
// render by under two 24-bit steps, 2 / 2^23.
TEST(RenderProgram, ReadsAiffWritesFlacAndKeepsTheRateAndChannels)
{
    TempFolder folder;
    writeAudio(folder.file("in.aiff"), rendertest::guitarExcerpt(1.0, 2, 44100.0), 44100.0, 24);
    writeAudio(folder.file("mono.wav"), rendertest::guitarExcerpt(1.0, 1, 44100.0), 44100.0, 24);
    const std::vector<std::string> settings{"--tail", "0.5", "--preset", "3"};
    auto render = [&](std::vector<std::string> args)
    {
        args.insert(args.end(), settings.begin(), settings.end());
        const auto run = runRenderer(args, folder.get());
        EXPECT_EQ(run.exitCode, 0) << run.err;
    };
    render({"in.aiff", "out.flac"});
    render({"in.aiff", "out.wav", "--bits", "32"});
    // --channels 1 keeps a mono input mono, where the default would write stereo.
    render({"mono.wav", "mono-out.wav", "--channels", "1"});

    double rate = 0.0;
    const auto flac = readAudio(folder.file("out.flac"), &rate);
    const auto wav = readAudio(folder.file("out.wav"));
    EXPECT_EQ(rate, 44100.0);
    ASSERT_EQ(flac.getNumChannels(), 2);
    ASSERT_EQ(flac.getNumSamples(), 44100 + 22050);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(maxAbsDifference(flac, c, wav, c), 2.0f / 8388608.0f);
    EXPECT_EQ(readAudio(folder.file("mono-out.wav"), &rate).getNumChannels(), 1);
}

// stderr goes to a file here, and progress arrives as plain lines, one per ten percent, while the
// summary goes to stdout; -q silences both, even the tempo note --bpm 500 otherwise gives.
TEST(RenderProgram, ProgressSummaryAndQuiet)
{
    TempFolder folder;
    writeAudio(folder.file("in.wav"), rendertest::guitarExcerpt(1.0, 1), kRate);
    const auto run = runRenderer({"in.wav", "out.wav", "--preset", "9"}, folder.get());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string lines;
    for (int p = 10; p <= 100; p += 10)
        lines += "rendering in.wav: " + std::to_string(p) + " %\n";
    EXPECT_EQ(run.err, lines);
    EXPECT_NE(run.out.find("Rendered "), std::string::npos);
    EXPECT_NE(run.out.find("voicing \"Neo-Soul / R&B Velvet Clean\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("gain reduction"), std::string::npos);

    const auto quiet = runRenderer({"in.wav", "out2.wav", "-q", "--bpm", "500"}, folder.get());
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");

    // Rendering onto out.wav again with --force replaces it, and with no tail the new file is
    // exactly the 1 s input, 48000 samples.
    const auto forced =
        runRenderer({"in.wav", "out.wav", "--force", "--tail", "0", "--bpm", "500"}, folder.get());
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.err.find("note: the plug-in follows tempos from"), std::string::npos)
        << forced.err;
    EXPECT_EQ(readAudio(folder.file("out.wav")).getNumSamples(), 48000); // replaced
}

// A 24-bit file cannot hold a sample over full scale: the note says which render clipped, in
// which voicing, and that 32-bit float keeps the overs, as it does.
TEST(RenderProgram, ClippingNamesTheRenderAndItsVoicingAndFloatKeepsTheOvers)
{
    TempFolder folder;
    auto input = rendertest::guitarExcerpt(1.0, 1);
    // Normalised to a peak of 0.9, so the overs come from the +12 dB output gain and the voicing.
    input.applyGain(0.9f / peakOf(input));
    writeAudio(folder.file("take.wav"), input, kRate);
    const std::vector<std::string> loud{"--preset", "11", "--set", "output=+12", "--tail", "0"};

    auto args = std::vector<std::string>{"take.wav", "int.wav"};
    args.insert(args.end(), loud.begin(), loud.end());
    const auto integer = runRenderer(args, folder.get());
    ASSERT_EQ(integer.exitCode, 0) << integer.err;
    EXPECT_NE(integer.err.find("note: take.wav (Aggressive Funk / Tight Rhythm): "),
              std::string::npos)
        << integer.err;
    EXPECT_NE(integer.err.find("clipped in the 24-bit file; write 32-bit float (--bits 32)"),
              std::string::npos)
        << integer.err;
    EXPECT_LE(peakOf(readAudio(folder.file("int.wav"))), 1.0f);

    args = {"take.wav", "float.wav", "--bits", "32"};
    args.insert(args.end(), loud.begin(), loud.end());
    const auto floating = runRenderer(args, folder.get());
    ASSERT_EQ(floating.exitCode, 0) << floating.err;
    EXPECT_EQ(floating.err.find("clipped"), std::string::npos) << floating.err;
    // The float file keeps samples above full scale.
    EXPECT_GT(peakOf(readAudio(folder.file("float.wav"))), 1.0f);
}

TEST(RenderProgram, PlotIsAPngPicture)
{
    TempFolder folder;
    writeAudio(folder.file("in.wav"), rendertest::guitarExcerpt(2.0, 1), kRate);
    // Given only --plot and no output file, the program writes the picture and no audio.
    const auto run = runRenderer({"in.wav", "--plot", "levels.png", "-q"}, folder.get());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "levels.png"}));
    const auto image = juce::ImageFileFormat::loadFrom(folder.file("levels.png"));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 1600);
    EXPECT_EQ(image.getHeight(), 1100);
    // The output colour appears: curves were drawn, not just the frame.
    int green = 0;
    // Every second pixel in each direction is sampled; a pixel counts as output colour when green
    // exceeds 180, red is under 90 and blue under 190.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto p = image.getPixelAt(x, y);
            green += p.getGreen() > 180 && p.getRed() < 90 && p.getBlue() < 190;
        }
    EXPECT_GT(green, 500);
}

TEST(RenderProgram, StateSavedByTheRendererLoadsIntoThePlugin)
{
    TempFolder folder;
    // The --set texts carry units and labels: "Soft 40" is stored as 40, "80 %" as 80, "off" as 0,
    // and the voicing name as its index 9.
    const auto run =
        runRenderer({"--preset", "Neo-Soul / R&B Velvet Clean", "--set", "ns1=33.3", "--set",
                     "aggression=Soft 40", "--set", "output=-4.5", "--set", "delay_on=off", "--set",
                     "quality=80 %", "--save-state", "s.state"},
                    folder.get());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With no input file, only the state is written.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"s.state"});

    CindervaleAudioProcessor plugin;
    loadStateFile(plugin, folder.file("s.state"));
    const std::vector<float> expected{9.0f,  0.0f,  33.3f, 80.0f, 30.0f, 40.0f,
                                      -4.5f, 25.0f, 1.0f,  15.0f, 0.0f};
    const auto values = parameterValues(plugin);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-4f) << cdv::ids::all[i];
}

TEST(RenderProgram, StateSavedByThePluginDrivesTheRenderer)
{
    TempFolder folder;
    CindervaleAudioProcessor plugin;
    // Each value is in the parameter's own range and is converted to 0..1, as
    // setValueNotifyingHost takes.
    const std::pair<const char*, float> settings[] = {
        {"preset", 5.0f},      {"bypass", 1.0f},     {"ns1", 61.5f},    {"quality", 12.0f},
        {"aggression", 88.0f}, {"leveler", 7.0f},    {"output", 2.5f},  {"reverb_mix", 70.0f},
        {"reverb_on", 0.0f},   {"delay_mix", 44.0f}, {"delay_on", 1.0f}};
    for (const auto& [id, value] : settings)
    {
        auto* p = plugin.apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }
    juce::MemoryBlock blob;
    plugin.getStateInformation(blob);
    ASSERT_TRUE(folder.file("host.state").replaceWithData(blob.getData(), blob.getSize()));

    // Through the renderer and back, unchanged; a later --set wins over the state.
    ASSERT_EQ(runRenderer({"--state", "host.state", "--save-state", "again.state"}, folder.get())
                  .exitCode,
              0);
    CindervaleAudioProcessor reloaded;
    loadStateFile(reloaded, folder.file("again.state"));
    EXPECT_EQ(parameterValues(reloaded), parameterValues(plugin));
    ASSERT_EQ(runRenderer({"--state", "host.state", "--set", "ns1=10", "--save-state", "s2.state"},
                          folder.get())
                  .exitCode,
              0);
    CindervaleAudioProcessor overridden;
    loadStateFile(overridden, folder.file("s2.state"));
    EXPECT_EQ(overridden.apvts.getRawParameterValue("ns1")->load(), 10.0f);

    // The state's bypass governs the render: the input comes out untouched.
    const auto input = rendertest::guitarExcerpt(1.0, 2);
    writeAudio(folder.file("in.wav"), input, kRate);
    const auto run =
        runRenderer({"in.wav", "out.wav", "--state", "host.state", "--bits", "32", "--tail", "0"},
                    folder.get());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto output = readAudio(folder.file("out.wav"));
    EXPECT_EQ(maxAbsDifference(output, 0, input, 0), 0.0f);
    EXPECT_EQ(maxAbsDifference(output, 1, input, 1), 0.0f);
}

TEST(RenderProgram, DemoRendersEveryVoicingWithAWavAPngAndATableRow)
{
    TempFolder folder;
    const auto run = runRenderer({"--demo", "demo"}, folder.get());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto demo = folder.file("demo");
    // 25 files, among them the dry input and, for each voicing, a .wav with its .png.
    EXPECT_EQ(demo.getNumberOfChildFiles(juce::File::findFiles), 25);
    ASSERT_TRUE(demo.getChildFile("demo-di-input.wav").existsAsFile());

    // The input is read once, over the dry phrase, rather than per voicing with each render's
    // tail counted as input silence: one line, with the levels of the dry file written beside.
    const auto dry = readAudio(demo.getChildFile("demo-di-input.wav"));
    double squares = 0.0;
    for (int i = 0; i < dry.getNumSamples(); ++i)
        squares += static_cast<double>(dry.getSample(0, i)) * dry.getSample(0, i);
    const double dryRmsDb = 10.0 * std::log10(squares / dry.getNumSamples());
    const double dryPeakDb = 20.0 * std::log10(static_cast<double>(peakOf(dry)));
    const std::string inputLine = "Input, the dry phrase (the same for every voicing): RMS ";
    const auto inputAt = run.out.find(inputLine);
    ASSERT_NE(inputAt, std::string::npos) << run.out;
    // Searching again from just past the first match proves the line appears only once.
    EXPECT_EQ(run.out.find(inputLine, inputAt + 1), std::string::npos) << run.out;
    double printedRms = 0.0, printedPeak = 0.0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + inputAt + inputLine.size(), "%lf dBFS, peak %lf dBFS",
                          &printedRms, &printedPeak),
              2)
        << run.out;
    // 0.051 allows for the printed figures being rounded by up to 0.05 dB.
    EXPECT_NEAR(printedRms, dryRmsDb, 0.051);
    EXPECT_NEAR(printedPeak, dryPeakDb, 0.051);
    // No per-voicing input column is printed.
    EXPECT_EQ(run.out.find("input dBFS"), std::string::npos) << run.out;
    for (int i = 0; i < cdv::kNumPresetNames; ++i)
    {
        const std::string name = cdv::kPresetNames[i];
        // Table rows pad the index to two characters, then two spaces and the name, as " 7  Name"
        // or "11  Name".
        EXPECT_NE(run.out.find((i < 10 ? " " : "") + std::to_string(i) + "  " + name),
                  std::string::npos)
            << name;
        const auto matching = demo.findChildFiles(juce::File::findFiles, false,
                                                  (i < 10 ? "0" : "") + juce::String(i) + "-*.wav");
        ASSERT_EQ(matching.size(), 1) << name;
        EXPECT_TRUE(matching[0].withFileExtension(".png").existsAsFile()) << name;
        double rate = 0.0;
        const auto audio = readAudio(matching[0], &rate);
        EXPECT_EQ(rate, 48000.0);
        EXPECT_EQ(audio.getNumChannels(), 2);
        // Each render must exceed 14.5 s at 48 kHz, 696000 samples.
        EXPECT_GT(audio.getNumSamples(), static_cast<int>(14.5 * 48000));
        EXPECT_LT(peakOf(audio), 1.0f) << name; // no clipping in the 24-bit files
    }
}
