/*
 * Tests the processor's host-facing behaviour: identity and bus layouts, the output safety curve,
 * bypass and meter handling, the host tempo fallback, the parameter record the engine reads, and
 * non-finite parameter values. The helpers build one-in one-out layouts, set parameters in real
 * units, run silent bypassed blocks until the bypass fade settles, and supply a play head whose
 * position and tempo can each be withheld. Every test that processes audio calls prepareToPlay
 * first.
 */
#include "processor/CindervaleAudioProcessor.h"
#include "processor/OutputSafety.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}

// Goes through setValueNotifyingHost so the change takes the same route as host automation, after
// normalising the real value.
void setParam(CindervaleAudioProcessor& p, const char* id, float realValue)
{
    auto* pr = p.apvts.getParameter(id);
    pr->setValueNotifyingHost(pr->convertTo0to1(realValue));
}

// Runs silent blocks until the bypass fade has fully engaged.
void engageFullBypass(CindervaleAudioProcessor& p, int channels)
{
    setParam(p, "bypass", 1.0f);
    juce::AudioBuffer<float> buffer(channels, 512);
    juce::MidiBuffer midi;
    // Forty 512-sample blocks (about 0.43 s at 48 kHz) give the fade time to finish. Each block is
    // cleared, so only silence passes while it runs.
    for (int i = 0; i < 40; ++i)
    {
        buffer.clear();
        p.processBlock(buffer, midi);
    }
}

// With hasPosition false it reports no position at all. bpm starts empty, so a position without a
// tempo can be tested too.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<double> bpm;
    bool hasPosition = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setBpm(bpm);
        return info;
    }
};
} // namespace

TEST(Processor, Identity)
{
    CindervaleAudioProcessor p;
    EXPECT_EQ(p.getName(), "Cindervale");
    // An 8 s tail is reported to hosts.
    EXPECT_EQ(p.getTailLengthSeconds(), 8.0);
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    // With one program, any index passed here leaves the current program at 0.
    p.setCurrentProgram(5);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_TRUE(p.getProgramName(0).isEmpty());
    EXPECT_EQ(p.getBypassParameter(), p.apvts.getParameter("bypass"));
    EXPECT_TRUE(p.hasEditor());
    p.prepareToPlay(44100.0, 512);
    EXPECT_EQ(p.getLatencySamples(), 0);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(p.getMainBusNumOutputChannels(), 2);
}

TEST(Processor, SupportedLayouts)
{
    CindervaleAudioProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();
    const auto quad = juce::AudioChannelSet::quadraphonic();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };
    // Accepted layouts are mono to mono, mono to stereo and stereo to stereo. Narrowing stereo to
    // mono, a disabled bus and quadraphonic buses are rejected.
    const Case cases[] = {
        {mono, mono, true},    {mono, stereo, true},  {stereo, stereo, true},
        {stereo, mono, false}, {none, stereo, false}, {none, mono, false},
        {quad, quad, false},   {stereo, quad, false}, {mono, none, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.checkBusesLayoutSupported(makeLayout(c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST(Processor, MonoInputFeedsBothSidesOfStereoOutput)
{
    CindervaleAudioProcessor p;
    ASSERT_TRUE(p.setBusesLayout(
        makeLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    p.prepareToPlay(48000.0, 512);
    engageFullBypass(p, 2);
    // The buffer is two channels wide because it must hold the wider bus. After full bypass, the
    // mono impulse on channel 0 must appear unchanged on both outputs.
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    buffer.setSample(0, 3, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getSample(0, 3), 0.5f);
    EXPECT_EQ(buffer.getSample(1, 3), 0.5f);
}

TEST(Processor, MonoToMonoProcessesOneChannel)
{
    CindervaleAudioProcessor p;
    ASSERT_TRUE(
        p.setBusesLayout(makeLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    p.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(1, 256);
    juce::MidiBuffer midi;
    // Fifty blocks give the chain time to settle, and every sample is checked to stay finite.
    for (int b = 0; b < 50; ++b)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample(0, i, 0.3f * std::sin(0.05f * float(b * 256 + i)));
        p.processBlock(buffer, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
    }
    // The 0.3 sine has an RMS near 0.21, so output above 0.01 shows the single channel was not
    // muted. Its 0.3 peak is about -10.5 dB, well above the -30 dB meter check.
    EXPECT_GT(buffer.getRMSLevel(0, 0, 256), 0.01f);
    EXPECT_GT(p.meterSnapshot.inputLevelDb.load(), -30.0f);
}

TEST(Processor, SafetyStageCurve)
{
    // Samples up to magnitude 2 pass unchanged. Above that, the pairs follow 4 - 4/|x| with the
    // input's sign, so 3 gives 8/3, 6 gives 10/3 and -10 gives -3.6.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f},       {1.5f, 1.5f},       {2.0f, 2.0f},    {-2.0f, -2.0f}, {2.5f, 2.4f},
        {3.0f, 2.6666667f}, {6.0f, 3.3333333f}, {-10.0f, -3.6f}, {1e30f, 4.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(cdv::outputSafety(c.first), c.second) << c.first;
    // NaN and both infinities become silence rather than being limited.
    EXPECT_EQ(cdv::outputSafety(std::nanf("")), 0.0f);
    EXPECT_EQ(cdv::outputSafety(INFINITY), 0.0f);
    EXPECT_EQ(cdv::outputSafety(-INFINITY), 0.0f);
    EXPECT_LE(cdv::outputSafety(3.0e38f), 4.0f);
}

TEST(Processor, SafetyStageNeverReachesFour)
{
    // Huge samples (a bypassed burst of garbage) used to round up to exactly 4.
    for (const float x : {1.7e7f, 1e10f, 1e30f, 3.4e38f})
    {
        // Both signs are checked, since the curve mirrors for negative input.
        EXPECT_LT(cdv::outputSafety(x), 4.0f) << x;
        EXPECT_GT(cdv::outputSafety(-x), -4.0f) << x;
    }
    // 3.99999976 is the largest float below 4.
    EXPECT_EQ(cdv::outputSafety(1e30f), 3.99999976f);
}

TEST(Processor, SafetyStageRunsOnFullyBypassedBlocks)
{
    CindervaleAudioProcessor p;
    p.prepareToPlay(48000.0, 512);
    engageFullBypass(p, 2);
    juce::AudioBuffer<float> buffer(2, 8);
    buffer.clear();
    buffer.setSample(0, 0, 3.0f);
    buffer.setSample(0, 1, std::nanf(""));
    buffer.setSample(0, 2, 1.9999f);
    buffer.setSample(1, 0, -0.123456f);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    // A fully bypassed block still runs the safety stage. 3.0 is bent to 8/3, NaN becomes 0, and
    // values below magnitude 2 come out bit for bit.
    EXPECT_NEAR(buffer.getSample(0, 0), 2.6666667f, 1e-6);
    EXPECT_EQ(buffer.getSample(0, 1), 0.0f);
    EXPECT_EQ(buffer.getSample(0, 2), 1.9999f);
    EXPECT_EQ(buffer.getSample(1, 0), -0.123456f);
}

TEST(Processor, ZeroSampleBlockLeavesMetersUnchanged)
{
    CindervaleAudioProcessor p;
    // Fresh meters read empty: nothing cleaned or reduced, silence in and out.
    const auto expectFresh = [&p]
    {
        const auto m = p.meterSnapshot.load();
        EXPECT_EQ(m.cleanReductionDb, 0.0f);
        EXPECT_EQ(m.gainReductionDb, 0.0f);
        EXPECT_EQ(m.harmonicsLevel, 0.0f);
        // -100 dB is the level a fresh meter shows for silence.
        EXPECT_EQ(m.inputLevelDb, -100.0f);
        EXPECT_EQ(m.outputLevelDb, -100.0f);
    };
    expectFresh();
    p.prepareToPlay(48000.0, 512);
    // A zero-length block must leave the fresh readings in place. The one-sample impulse after it
    // shows the meters do update on a real block.
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    p.processBlock(empty, midi);
    expectFresh();

    juce::AudioBuffer<float> buffer(2, 128);
    buffer.clear();
    buffer.setSample(0, 0, 0.5f);
    p.processBlock(buffer, midi);
    EXPECT_NE(p.meterSnapshot.inputLevelDb.load(), -100.0f);
}

TEST(Processor, HostTempo)
{
    // 120 bpm is the fallback when there is no play head, no position, or a position without
    // tempo.
    EXPECT_EQ(CindervaleAudioProcessor::hostTempo(nullptr), 120.0);
    FixedPlayHead head;
    EXPECT_EQ(CindervaleAudioProcessor::hostTempo(&head), 120.0);
    head.bpm = 96.0;
    EXPECT_EQ(CindervaleAudioProcessor::hostTempo(&head), 96.0);
    head.hasPosition = false;
    EXPECT_EQ(CindervaleAudioProcessor::hostTempo(&head), 120.0);
}

TEST(Processor, ParameterRecordAndPresetClamp)
{
    CindervaleAudioProcessor p;
    auto defaults = p.readParameters();
    EXPECT_EQ(defaults.preset, 0);
    EXPECT_FALSE(defaults.bypass);
    EXPECT_FLOAT_EQ(defaults.quality, 0.25f);
    EXPECT_FLOAT_EQ(defaults.aggression, 0.5f);
    EXPECT_FLOAT_EQ(defaults.leveler, 0.4f);
    EXPECT_FLOAT_EQ(defaults.reverbMix, 0.25f);
    EXPECT_FLOAT_EQ(defaults.delayMix, 0.15f);
    EXPECT_TRUE(defaults.reverbOn);
    EXPECT_TRUE(defaults.delayOn);
    EXPECT_EQ(defaults.bpm, 120.0);

    auto* raw = p.apvts.getRawParameterValue("preset");
    // Storing raw values skips the parameter's own range, so readParameters must limit the preset.
    // The pairs show the fraction dropped and the result held to 0..11: 3.7 gives 3, 11.9 gives
    // 11, 15 gives 11 and -0.5 gives 0.
    const std::pair<float, int> cases[] = {{11.9f, 11}, {-0.5f, 0}, {15.0f, 11}, {3.7f, 3}};
    for (const auto& c : cases)
    {
        raw->store(c.first);
        EXPECT_EQ(p.readParameters().preset, c.second) << c.first;
    }
    setParam(p, "output", -6.0f);
    EXPECT_FLOAT_EQ(p.readParameters().outputGainDb, -6.0f);
}

// A host that sends NaN or an infinity for a parameter (a damaged automation lane) must not
// disable the plug-in: while the value is not a number the parameter counts as its default,
// so the output matches a processor that only ever saw the default, block for block.
TEST(Processor, NonFiniteHostValueCountsAsTheDefault)
{
    // Each of NaN and both infinities is tried on every parameter, with a fresh pair of processors
    // each time.
    const float nonFinite[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    for (const char* id : cdv::ids::all)
        for (const float bad : nonFinite)
        {
            CindervaleAudioProcessor hit;
            CindervaleAudioProcessor clean;
            // Both processors get the same two-in two-out layout and rate before prepareToPlay, so
            // they start identical.
            for (auto* p : {&hit, &clean})
            {
                p->setPlayConfigDetails(2, 2, 48000.0, 256);
                p->prepareToPlay(48000.0, 256);
            }
            juce::MidiBuffer midi;
            // The seed is fixed, and each block's noise is generated once and copied, so both
            // processors receive identical input.
            juce::Random random(7);
            for (int block = 0; block < 60; ++block)
            {
                // The bad value arrives for a stretch in the middle, then valid values return.
                if (block == 10)
                    hit.apvts.getRawParameterValue(id)->store(bad);
                // At block 30 the parameter returns to its default through the normal host path.
                // The later blocks check that output stays identical after the bad stretch ends.
                if (block == 30)
                {
                    auto* parameter = hit.apvts.getParameter(id);
                    parameter->setValueNotifyingHost(parameter->getDefaultValue());
                }
                juce::AudioBuffer<float> a(2, 256);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        a.setSample(ch, i, (random.nextFloat() - 0.5f) * 0.5f);
                juce::AudioBuffer<float> b(a);
                hit.processBlock(a, midi);
                clean.processBlock(b, midi);
                // ASSERT ends the whole test at the first differing sample and reports the id, the
                // value and the block.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i))
                            << id << " = " << bad << ", block " << block;
            }
            // The reference must produce sound, otherwise two silent outputs would compare equal
            // without showing anything.
            EXPECT_GT(clean.meterSnapshot.outputLevelDb.load(), -60.0f)
                << "the reference is not silent";
        }
}
