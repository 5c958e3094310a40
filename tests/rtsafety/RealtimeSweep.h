#pragma once

#include "RealtimeShim.h"
#include "engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Drives a prepared processor (ours linked in, or a hosted plug-in instance) through every
// voicing and every combination of the reverb, delay and bypass switches, counting what each
// processBlock call allocates, frees and locks on the calling thread.
namespace cdvtest::rt
{
inline constexpr int kVoicings = cdv::kNumPresets;
inline constexpr int kPreparedBlock = 512;
// Full blocks mixed with odd and tiny ones; long enough (about 150 ms at 48 kHz) for the
// bypass fade to finish and a switched-off effect to be cleared.
inline constexpr int kBlockPattern[] = {512, 512, 1, 512, 7, 512, 333, 512};
inline constexpr int kPatternRepeats = 3;

struct BlockRecord
{
    int preset = 0;
    int combo = 0; // bit 0 reverb on, bit 1 delay on, bit 2 bypass on
    int samples = 0;
    Counts counts;
    std::array<const void*, kMaxRecordedLocks> locks{};
};

struct SweepReport
{
    long blocks = 0;
    Counts total;
    float peak = 0.0f; // largest output magnitude: the chain really produced sound
    long nonFinite = 0;
    std::vector<BlockRecord> offenders; // blocks with any count, in order
    std::vector<BlockRecord> all;       // every block (kept for lock-address checks)

    std::string describe(int maxLines = 6) const
    {
        std::string s;
        for (int i = 0; i < int(offenders.size()) && i < maxLines; ++i)
        {
            const auto& b = offenders[size_t(i)];
            s += "preset " + std::to_string(b.preset) + " reverb " + std::to_string(b.combo & 1) +
                 " delay " + std::to_string((b.combo >> 1) & 1) + " bypass " +
                 std::to_string((b.combo >> 2) & 1) + " block " + std::to_string(b.samples) + ": " +
                 std::to_string(b.counts.allocations) + " allocations, " +
                 std::to_string(b.counts.frees) + " frees, " + std::to_string(b.counts.locks) +
                 " locks\n";
        }
        return s;
    }
};

// A transport that always reports the same tempo; answering allocates nothing.
struct SteadyPlayHead : juce::AudioPlayHead
{
    double bpm = 128.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(true);
        return info;
    }
};

// The parameters are in the table's order, in ours and in a hosted instance alike.
inline void setNormalised(juce::AudioProcessor& proc, cdv::Parameter parameter, float normalised)
{
    proc.getParameters()[static_cast<int>(parameter)]->setValueNotifyingHost(normalised);
}

// Deterministic guitar-like input: a plucked partial stack over a little noise.
inline void fillInput(juce::AudioBuffer<float>& buffer, int inputChannels, int samples,
                      uint32_t& seed, long& clock)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
    for (int i = 0; i < samples; ++i, ++clock)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = float(int32_t(seed)) * (0.02f / 2147483648.0f);
        const float t = float(clock % 24000) / 48000.0f;
        const float env = std::exp(-6.0f * t);
        const float tone = 0.35f * env *
                           (std::sin(2.0f * 3.14159265f * 196.0f * t) +
                            0.5f * std::sin(2.0f * 3.14159265f * 587.0f * t));
        for (int ch = 0; ch < inputChannels; ++ch)
            buffer.setSample(ch, i, tone + (ch == 0 ? noise : -noise));
    }
}

// `flush` runs after the parameters of a new combination are set and before the armed
// blocks: a hosted instance uses it to hand the changes to the plug-in outside the count.
template <typename Flush>
SweepReport sweepVoicingsAndSwitches(juce::AudioProcessor& proc, int inputChannels,
                                     int bufferChannels, Flush&& flush)
{
    SweepReport report;
    report.all.reserve(size_t(kVoicings) * 8 * std::size(kBlockPattern) * kPatternRepeats);
    juce::AudioBuffer<float> storage(bufferChannels, kPreparedBlock);
    juce::MidiBuffer midi;
    uint32_t seed = 12345u;
    long clock = 0;

    for (int preset = 0; preset < kVoicings; ++preset)
        for (int combo = 0; combo < 8; ++combo)
        {
            setNormalised(proc, cdv::Parameter::preset, float(preset) / float(kVoicings - 1));
            setNormalised(proc, cdv::Parameter::reverbOn, (combo & 1) ? 1.0f : 0.0f);
            setNormalised(proc, cdv::Parameter::delayOn, (combo & 2) ? 1.0f : 0.0f);
            setNormalised(proc, cdv::Parameter::bypass, (combo & 4) ? 1.0f : 0.0f);
            // Macros away from their defaults, different for every voicing.
            setNormalised(proc, cdv::Parameter::ns1, float((preset * 37) % 101) / 100.0f);
            setNormalised(proc, cdv::Parameter::quality, float((preset * 53 + 20) % 101) / 100.0f);
            setNormalised(proc, cdv::Parameter::aggression,
                          float((preset * 29 + 70) % 101) / 100.0f);
            setNormalised(proc, cdv::Parameter::leveler, float((preset * 41 + 10) % 101) / 100.0f);
            flush();

            for (int r = 0; r < kPatternRepeats; ++r)
                for (const int n : kBlockPattern)
                {
                    fillInput(storage, inputChannels, n, seed, clock);
                    juce::AudioBuffer<float> block(storage.getArrayOfWritePointers(),
                                                   bufferChannels, n);
                    BlockRecord rec;
                    {
                        ArmedScope scope;
                        proc.processBlock(block, midi);
                        rec.counts = scope.counts();
                        for (int i = 0; i < kMaxRecordedLocks; ++i)
                            rec.locks[size_t(i)] = scope.lockAddress(i);
                    }
                    for (int ch = 0; ch < bufferChannels; ++ch)
                        for (int i = 0; i < n; ++i)
                        {
                            const float y = block.getSample(ch, i);
                            if (!std::isfinite(y))
                                ++report.nonFinite;
                            else
                                report.peak = std::max(report.peak, std::fabs(y));
                        }
                    rec.preset = preset;
                    rec.combo = combo;
                    rec.samples = n;
                    ++report.blocks;
                    report.total.allocations += rec.counts.allocations;
                    report.total.frees += rec.counts.frees;
                    report.total.locks += rec.counts.locks;
                    report.all.push_back(rec);
                    if (rec.counts.total() > 0)
                        report.offenders.push_back(rec);
                }
        }
    return report;
}
} // namespace cdvtest::rt
