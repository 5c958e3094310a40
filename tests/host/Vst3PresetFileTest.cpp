// A VST3 preset file (.vstpreset) as hosts write one, from the loaded plug-in through the VST3
// SDK's own preset writer, renders in cindervale-render exactly as the same values given by
// hand.
#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

using namespace cdvhost;

namespace
{
// The preset file the framework's VST3 host writes for the plug-in's current settings.
juce::MemoryBlock vst3PresetOf(juce::AudioPluginInstance& plugin)
{
    // The visitor fills the block only for a VST3 instance; for any other kind it stays empty, and
    // the size assertion below fails.
    struct Visitor : juce::ExtensionsVisitor
    {
        juce::MemoryBlock preset;
        void visitVST3Client(const VST3Client& client) override { preset = client.getPreset(); }
    } visitor;
    plugin.getExtensions(visitor);
    return visitor.preset;
}

// Returns -1 if the renderer cannot be started, otherwise its exit code after waiting up to 60
// seconds; output receives everything the process printed.
int runRenderer(const juce::StringArray& args, std::string& output)
{
    juce::StringArray command{CINDERVALE_RENDER};
    command.addArray(args);
    juce::ChildProcess child;
    if (!child.start(command))
        return -1;
    output = child.readAllProcessOutput().toStdString();
    child.waitForProcessToFinish(60000);
    return static_cast<int>(child.getExitCode());
}
} // namespace

TEST(Vst3PresetFile, RendersAsTheSameValuesGivenByHand)
{
    auto plugin = loadPlugin(PluginKind::vst3);
    setPlain(*plugin, presetIndex, 6.0f);
    setPlain(*plugin, aggressionIndex, 80.0f);
    setPlain(*plugin, outputIndex, -3.0f);
    setPlain(*plugin, reverbOnIndex, 0.0f);
    setPlain(*plugin, delayMixIndex, 40.0f);
    settle(*plugin);
    const auto preset = vst3PresetOf(*plugin);
    // More than the 48-byte VST3 preset header, so the file holds data beyond the header, and it
    // starts with the "VST3" tag.
    ASSERT_GT(preset.getSize(), 48u);
    ASSERT_EQ(std::memcmp(preset.getData(), "VST3", 4), 0);

    // createTempFile gives a path that does not exist yet, and it is made into a folder here.
    const auto folder = juce::File::createTempFile("vstpreset");
    ASSERT_TRUE(folder.createDirectory());
    const auto presetFile = folder.getChildFile("Kaisar.vstpreset");
    ASSERT_TRUE(presetFile.replaceWithData(preset.getData(), preset.getSize()));
    const auto take = folder.getChildFile("take.wav");
    {
        // One channel of 48000 samples, written as a 32-bit WAV that the renderer reads as its
        // input.
        const auto signal = sine(1, 48000, 220.0, 48000.0, 0.3f);
        juce::AudioBuffer<float> audio(1, 48000);
        audio.copyFrom(0, 0, signal[0].data(), 48000);
        // The writer owns the stream, and the enclosing scope destroys it, so the file is complete
        // before the renderer opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
            new juce::FileOutputStream(take), 48000.0, 1, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, 48000));
    }
    // Every run uses the same input, 32 bits and no tail, so the output bytes depend only on the
    // settings; the result is empty if no file was written.
    const auto render = [&](const char* out, const juce::StringArray& settings)
    {
        juce::StringArray args{take.getFullPathName(),
                               folder.getChildFile(out).getFullPathName(),
                               "--bits",
                               "32",
                               "--tail",
                               "0",
                               "--quiet"};
        args.addArray(settings);
        std::string output;
        EXPECT_EQ(runRenderer(args, output), 0) << out << ": " << output;
        juce::MemoryBlock data;
        folder.getChildFile(out).loadFileAsData(data);
        return data;
    };
    const auto byHand =
        render("by-hand.wav", {"--preset", "6", "--set", "aggression=80", "--set", "output=-3",
                               "--set", "reverb_on=Off", "--set", "delay_mix=40"});
    // Keeps the comparisons below from passing with two empty outputs.
    ASSERT_GT(byHand.getSize(), 1000u);
    EXPECT_TRUE(render("preset.wav", {"--state", presetFile.getFullPathName()}) == byHand);
    // The defaults must sound different, otherwise the equality above would not show that the
    // preset's values were applied.
    EXPECT_FALSE(render("defaults.wav", {}) == byHand);

    // Cut short: refused, naming the file.
    const auto cut = folder.getChildFile("cut.vstpreset");
    // Dropping the last 40 bytes leaves a truncated file, which the renderer must refuse with exit
    // code 3.
    ASSERT_TRUE(cut.replaceWithData(preset.getData(), preset.getSize() - 40));
    std::string output;
    EXPECT_EQ(runRenderer({take.getFullPathName(), folder.getChildFile("x.wav").getFullPathName(),
                           "--state", cut.getFullPathName()},
                          output),
              3)
        << output;
    EXPECT_NE(output.find("cut.vstpreset: a damaged VST3 preset"), std::string::npos) << output;
    // Reached only if no ASSERT above failed, so a failure leaves the folder behind.
    folder.deleteRecursively();
}
