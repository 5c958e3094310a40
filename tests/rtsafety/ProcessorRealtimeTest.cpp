#include "RealtimeShim.h"
#include "RealtimeSweep.h"
#include "processor/CindervaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// Our processor linked in: the count covers exactly one processBlock call, nothing of a host
// or plug-in wrapper around it, so it must be zero in every respect.
namespace
{
struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet in;
    juce::AudioChannelSet out;
};

// Sets a parameter to a value in its own units, as a host's automation does.
void setPlain(CindervaleAudioProcessor& proc, cdv::Parameter parameter, float value)
{
    auto* p = proc.apvts.getParameter(cdv::parameterInfo(parameter).id);
    p->setValueNotifyingHost(p->convertTo0to1(value));
}

const LayoutCase kLayouts[] = {
    {"stereo to stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()},
    {"mono to mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()},
    {"mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()},
};
} // namespace

TEST(ProcessorRealtime, ProcessBlockNeverAllocatesOrLocks)
{
    for (const auto& layoutCase : kLayouts)
    {
        SCOPED_TRACE(layoutCase.name);
        CindervaleAudioProcessor proc;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(layoutCase.in);
        layout.outputBuses.add(layoutCase.out);
        ASSERT_TRUE(proc.setBusesLayout(layout));
        cdvtest::rt::SteadyPlayHead head;
        proc.setPlayHead(&head);
        proc.prepareToPlay(48000.0, cdvtest::rt::kPreparedBlock);

        const int ins = layoutCase.in.size();
        const int channels = std::max(ins, layoutCase.out.size());
        const auto report = cdvtest::rt::sweepVoicingsAndSwitches(proc, ins, channels, [] {});

        EXPECT_EQ(report.blocks, 12L * 8 * 8 * 3);
        EXPECT_EQ(report.total.allocations, 0) << report.describe();
        EXPECT_EQ(report.total.frees, 0) << report.describe();
        EXPECT_EQ(report.total.locks, 0) << report.describe();
        EXPECT_EQ(report.nonFinite, 0);
        EXPECT_GT(report.peak, 0.05f); // the sweep really made sound
        proc.setPlayHead(nullptr);
    }
}

// High clean-up and studio quality, a host tempo, and the voicing and reverb changed between
// blocks as automation would: still nothing on the audio thread.
TEST(ProcessorRealtime, ProcessBlockAtHighSettingsNeverAllocatesOrLocks)
{
    CindervaleAudioProcessor proc;
    proc.prepareToPlay(48000.0, 256);
    cdvtest::rt::SteadyPlayHead head;
    head.bpm = 133.0;
    proc.setPlayHead(&head);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    cdvtest::rt::Counts total;
    for (int preset = 0; preset < cdv::kNumPresets; ++preset)
    {
        setPlain(proc, cdv::Parameter::preset, float(preset));
        setPlain(proc, cdv::Parameter::ns1, 80.0f);
        setPlain(proc, cdv::Parameter::quality, 90.0f);
        setPlain(proc, cdv::Parameter::reverbOn, float(preset % 2));
        for (int b = 0; b < 20; ++b)
        {
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample(c, i, 0.2f * std::sin(0.03f * float(i + b * 256 + c)));
            cdvtest::rt::ArmedScope scope;
            proc.processBlock(buffer, midi);
            const auto counts = scope.counts();
            total.allocations += counts.allocations;
            total.frees += counts.frees;
            total.locks += counts.locks;
        }
    }
    proc.setPlayHead(nullptr);
    EXPECT_EQ(total.total(), 0) << total.allocations << " allocations, " << total.frees
                                << " frees, " << total.locks << " locks";
}

// The same processor calls, with a deliberate allocation and a deliberate lock slipped into
// the armed stretch, must be caught: the zero above is a measurement, not a blind spot.
TEST(ProcessorRealtime, DeliberateAllocationAndLockInsideTheBlockAreCaught)
{
    CindervaleAudioProcessor proc;
    proc.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    juce::CriticalSection lock;

    cdvtest::rt::Counts clean, dirty;
    {
        cdvtest::rt::ArmedScope scope;
        proc.processBlock(buffer, midi);
        clean = scope.counts();
    }
    {
        cdvtest::rt::ArmedScope scope;
        proc.processBlock(buffer, midi);
        juce::String text("allocates ");
        text << 42;
        const juce::ScopedLock held(lock);
        dirty = scope.counts();
    }
    EXPECT_EQ(clean.total(), 0);
    EXPECT_GE(dirty.allocations, 1);
    EXPECT_EQ(dirty.locks, 1);
}
