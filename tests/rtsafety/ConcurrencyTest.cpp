#include "MessagePump.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

// The processor as a host drives it from several threads at once: an audio thread running
// blocks while other threads automate parameters, save and load the state and read the
// meters, and the message thread runs the framework's timers. Built with ThreadSanitizer,
// these tests are the race detector's workload; in any build they check the audio stays
// finite and bounded and that the state and parameters end up exactly where they should.
namespace
{
constexpr int kBlock = 256;
constexpr int kBlocks = 1500;

struct AudioThread
{
    CindervaleAudioProcessor& proc;
    std::atomic<bool> done{false};
    std::atomic<long> badSamples{0};
    std::thread thread;

    explicit AudioThread(CindervaleAudioProcessor& p) : proc(p)
    {
        thread = std::thread([this] { run(); });
    }
    ~AudioThread()
    {
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        uint32_t seed = 99u;
        for (int b = 0; b < kBlocks; ++b)
        {
            const int n = (b % 7 == 3) ? 1 + b % 97 : kBlock;
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, n);
            for (int i = 0; i < n; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const float x = float(int32_t(seed)) * (0.3f / 2147483648.0f);
                block.setSample(0, i, x);
                block.setSample(1, i, -x);
            }
            proc.processBlock(block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float y = block.getSample(ch, i);
                    if (!std::isfinite(y) || std::fabs(y) >= 4.0f)
                        badSamples.fetch_add(1, std::memory_order_relaxed);
                }
        }
        done.store(true);
    }
};

// Runs the message loop on this (the message) thread until the audio thread is done, so the
// parameter tree's timer and any queued callbacks run alongside it.
void pumpMessagesUntil(const std::atomic<bool>& done)
{
    while (!done.load())
    {
        cdvtest::pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void setReal(CindervaleAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(value));
}

std::vector<float> realValues(CindervaleAudioProcessor& p)
{
    std::vector<float> v;
    for (const char* id : cdv::ids::all)
        v.push_back(p.apvts.getRawParameterValue(id)->load());
    return v;
}

struct SavedState
{
    juce::MemoryBlock blob;
    std::vector<float> values; // as the saving instance held them
};

SavedState stateWith(const std::vector<float>& values)
{
    CindervaleAudioProcessor source;
    for (int i = 0; i < cdv::ids::count; ++i)
        setReal(source, cdv::ids::all[i], values[size_t(i)]);
    SavedState state;
    source.getStateInformation(state.blob);
    state.values = realValues(source);
    return state;
}
} // namespace

TEST(Concurrency, ParameterChangesAndMeterReadsWhileAudioRuns)
{
    CindervaleAudioProcessor proc;
    proc.prepareToPlay(48000.0, kBlock);
    std::atomic<long> badMeters{0};
    {
        AudioThread audio(proc);
        // A host automation thread, sweeping every parameter at random.
        std::thread automation(
            [&]
            {
                juce::Random rng(7);
                auto params = proc.getParameters();
                while (!audio.done.load())
                {
                    auto* param = params[rng.nextInt(params.size())];
                    param->beginChangeGesture();
                    param->setValueNotifyingHost(rng.nextFloat());
                    param->endChangeGesture();
                }
            });
        // An editor-like reader of the meters.
        std::thread meters(
            [&]
            {
                while (!audio.done.load())
                {
                    const auto m = proc.meterSnapshot.load();
                    for (float value : {m.cleanReductionDb, m.gainReductionDb, m.harmonicsLevel,
                                        m.inputLevelDb, m.outputLevelDb})
                        if (std::isnan(value))
                            badMeters.fetch_add(1);
                }
            });
        // The message thread flips the switches, as the editor's buttons would.
        juce::Random rng(11);
        while (!audio.done.load())
        {
            setReal(proc, cdv::ids::reverbOn, float(rng.nextInt(2)));
            setReal(proc, cdv::ids::delayOn, float(rng.nextInt(2)));
            setReal(proc, cdv::ids::preset, float(rng.nextInt(12)));
            cdvtest::pumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        automation.join();
        meters.join();
        audio.thread.join();
        EXPECT_EQ(audio.badSamples.load(), 0);
    }
    EXPECT_EQ(badMeters.load(), 0);
}

TEST(Concurrency, StateSavesAndLoadsWhileAudioRuns)
{
    const std::vector<float> a = {3.0f,  0.0f,  12.5f, 80.0f, 20.0f, 55.5f,
                                  -6.0f, 40.0f, 1.0f,  10.0f, 0.0f};
    const std::vector<float> b = {10.0f, 0.0f, 90.0f, 5.0f,  95.0f, 0.0f,
                                  6.5f,  0.0f, 0.0f,  70.0f, 1.0f};
    const auto stateA = stateWith(a);
    const auto stateB = stateWith(b);
    const auto& blobA = stateA.blob;
    const auto& blobB = stateB.blob;

    CindervaleAudioProcessor proc;
    proc.prepareToPlay(48000.0, kBlock);
    std::atomic<long> badSaves{0};
    std::atomic<long> loads{0};
    {
        AudioThread audio(proc);
        // A host thread restoring one project state after another.
        std::thread loader(
            [&]
            {
                for (long i = 0; !audio.done.load(); ++i)
                {
                    const auto& blob = (i % 2 == 0) ? blobA : blobB;
                    proc.setStateInformation(blob.getData(), int(blob.getSize()));
                    loads.fetch_add(1);
                }
            });
        // Another host thread saving the project meanwhile: every save must be a whole,
        // loadable state of eleven parameters.
        std::thread saver(
            [&]
            {
                while (!audio.done.load())
                {
                    juce::MemoryBlock blob;
                    proc.getStateInformation(blob);
                    const auto xml =
                        juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
                    if (xml == nullptr || xml->getNumChildElements() != cdv::ids::count)
                        badSaves.fetch_add(1);
                }
            });
        pumpMessagesUntil(audio.done);
        loader.join();
        saver.join();
        audio.thread.join();
        EXPECT_EQ(audio.badSamples.load(), 0);
    }
    EXPECT_GT(loads.load(), 1);
    EXPECT_EQ(badSaves.load(), 0);

    // Once the threads are quiet, a load puts every parameter exactly where the state says.
    proc.setStateInformation(blobB.getData(), int(blobB.getSize()));
    EXPECT_EQ(realValues(proc), stateB.values);
    proc.setStateInformation(blobA.getData(), int(blobA.getSize()));
    EXPECT_EQ(realValues(proc), stateA.values);
}
