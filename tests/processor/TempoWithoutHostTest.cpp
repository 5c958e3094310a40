// The tempo the delay follows when the host gives none: the player's, in a program without a
// host. A host's tempo always wins, and the saved state never carries it.
#include "engine/Tempo.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void setParam(CindervaleAudioProcessor& p, const char* id, float realValue)
{
    auto* parameter = p.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
}

struct TempoPlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        return info;
    }
};

// Seconds from a click to its first echo: the voicing "Classic Acoustic" puts the left echo
// half a beat after the sound, so the echo shows the tempo the delay runs at. Only the echoes
// are heard (reverb off, delay mix full); the click itself is the first 10 ms.
double firstEchoSeconds(CindervaleAudioProcessor& p)
{
    setParam(p, cdv::ids::preset, 0.0f);
    setParam(p, cdv::ids::reverbOn, 0.0f);
    setParam(p, cdv::ids::delayOn, 1.0f);
    setParam(p, cdv::ids::delayMix, 100.0f);
    p.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    const int total = static_cast<int>(3.0 * kRate);
    const int skip = static_cast<int>(0.01 * kRate);
    int loudest = -1;
    float peak = 0.0f;
    for (int start = 0; start < total; start += kBlock)
    {
        buffer.clear();
        if (start == 0)
            for (int i = 0; i < 48; ++i)
                buffer.setSample(0, i, 0.5f * std::sin(0.3f * float(i)));
        p.processBlock(buffer, midi);
        for (int i = 0; i < kBlock; ++i)
        {
            const float v = std::abs(buffer.getSample(0, i));
            if (start + i >= skip && v > peak)
            {
                peak = v;
                loudest = start + i;
            }
        }
    }
    EXPECT_GT(peak, 1.0e-3f) << "no echo heard";
    return loudest / kRate;
}
} // namespace

TEST(TempoWithoutHost, TheHostsTempoWinsAndTheFallbackFillsIn)
{
    struct Case
    {
        std::optional<double> tempoWithoutHost; // unset: the processor's own default
        std::optional<double> hostBpm;          // unset: a play head with no tempo
        bool playHead;
        double expectedBpm;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, cdv::kFallbackBpm},
        {90.0, std::nullopt, false, 90.0},
        {90.0, std::nullopt, true, 90.0},
        {90.0, 150.0, true, 150.0},
        {200.0, 75.0, true, 75.0},
    };
    for (const auto& c : cases)
    {
        CindervaleAudioProcessor p;
        TempoPlayHead head;
        head.bpm = c.hostBpm;
        if (c.playHead)
            p.setPlayHead(&head);
        if (c.tempoWithoutHost)
            p.setTempoWithoutHost(*c.tempoWithoutHost);
        // Half a beat, within a few milliseconds of tape wow.
        EXPECT_NEAR(firstEchoSeconds(p), 30.0 / c.expectedBpm, 0.004)
            << "player " << c.tempoWithoutHost.value_or(-1) << ", host " << c.hostBpm.value_or(-1)
            << (c.playHead ? " with" : " without") << " a play head";
        p.setPlayHead(nullptr);
    }
}

TEST(TempoWithoutHost, StaysInTheRangeTheDelayFollows)
{
    struct Case
    {
        double set;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {96.5, 96.5},
        {nan, 96.5}, // ignored: the tempo before stays
        {cdv::kSlowestBpm, std::nextafter(cdv::kSlowestBpm, cdv::kFastestBpm)},
        {cdv::kFastestBpm, std::nextafter(cdv::kFastestBpm, cdv::kSlowestBpm)},
        {5.0, std::nextafter(cdv::kSlowestBpm, cdv::kFastestBpm)},
        {-inf, std::nextafter(cdv::kSlowestBpm, cdv::kFastestBpm)},
        {inf, std::nextafter(cdv::kFastestBpm, cdv::kSlowestBpm)},
    };
    CindervaleAudioProcessor p;
    EXPECT_EQ(p.getTempoWithoutHost(), cdv::kFallbackBpm);
    for (const auto& c : cases)
    {
        p.setTempoWithoutHost(c.set);
        EXPECT_EQ(p.getTempoWithoutHost(), c.expected) << c.set;
        EXPECT_TRUE(cdv::followsTempo(p.getTempoWithoutHost())) << c.set;
    }
}

TEST(TempoWithoutHost, NeverEntersTheSavedState)
{
    CindervaleAudioProcessor fresh;
    juce::MemoryBlock freshState;
    fresh.getStateInformation(freshState);

    CindervaleAudioProcessor player;
    player.setTempoWithoutHost(72.0);
    juce::MemoryBlock playerState;
    player.getStateInformation(playerState);
    EXPECT_EQ(playerState, freshState);

    // Loading a project keeps the player's tempo, and preparing again does too.
    CindervaleAudioProcessor other;
    setParam(other, cdv::ids::delayMix, 40.0f);
    juce::MemoryBlock otherState;
    other.getStateInformation(otherState);
    player.setStateInformation(otherState.getData(), int(otherState.getSize()));
    player.prepareToPlay(kRate, kBlock);
    EXPECT_EQ(player.getTempoWithoutHost(), 72.0);
    EXPECT_FLOAT_EQ(player.apvts.getRawParameterValue(cdv::ids::delayMix)->load(), 40.0f);
}
