#include "processor/CindervaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
void fillSignal(juce::AudioBuffer<float>& buffer, int block)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(
                ch, i,
                0.4f * std::sin(0.031f * float(block * buffer.getNumSamples() + i) + float(ch)));
}

// Runs enough blocks for any bypass fade to finish, then one more block of signal; true when
// that block left the processor exactly as it came in.
bool passesUntouched(CindervaleAudioProcessor& p, bool hostBypass)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block <= 40; ++block)
    {
        fillSignal(buffer, block);
        const juce::AudioBuffer<float> input(buffer);
        if (hostBypass)
            p.processBlockBypassed(buffer, midi);
        else
            p.processBlock(buffer, midi);
        if (block == 40)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (buffer.getSample(ch, i) != input.getSample(ch, i))
                        return false;
            return true;
        }
    }
    return false;
}
} // namespace

// A host's own bypass switch (a VST3 host's, an LV2 host's "enabled" port) and the bypass
// parameter are apart: either one bypasses, and the host's never moves the parameter.
TEST(HostBypass, EitherTheParameterOrTheHostBypasses)
{
    struct Case
    {
        bool parameter, host, bypassed;
    };
    const Case cases[] = {
        {false, false, false},
        {true, false, true},
        {false, true, true},
        {true, true, true},
    };
    for (const auto& c : cases)
    {
        const auto p = std::make_unique<CindervaleAudioProcessor>();
        p->prepareToPlay(48000.0, 512);
        auto* bypass = p->apvts.getParameter("bypass");
        bypass->setValueNotifyingHost(c.parameter ? 1.0f : 0.0f);

        EXPECT_EQ(passesUntouched(*p, c.host), c.bypassed)
            << "parameter " << c.parameter << " host " << c.host;
        // The host's switch never shows up in the parameter the editor displays.
        EXPECT_EQ(bypass->getValue(), c.parameter ? 1.0f : 0.0f)
            << "parameter " << c.parameter << " host " << c.host;
    }
}

TEST(HostBypass, ProcessingResumesWhenTheHostSwitchesBack)
{
    const auto p = std::make_unique<CindervaleAudioProcessor>();
    p->prepareToPlay(48000.0, 512);
    ASSERT_TRUE(passesUntouched(*p, true));
    EXPECT_FALSE(passesUntouched(*p, false));
}
