#include "EditorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Hosts open and close the window at any time while audio runs: the editor only reads the
// parameters and the meter snapshot, so neither side may trip over the other.
TEST(EditorLifetime, OpeningAndClosingWhileAudioRunsIsSafe)
{
    CindervaleAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<long> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            float phase = 0.0f;
            while (running.load())
            {
                for (int i = 0; i < 256; ++i)
                {
                    const float x = 0.3f * std::sin(phase);
                    phase = std::fmod(phase + 0.0576f, 6.2831853f);
                    buffer.setSample(0, i, x);
                    buffer.setSample(1, i, x);
                }
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });

    while (blocks.load() == 0)
        std::this_thread::yield();

    float lastInputLevel = 0.0f;
    for (int round = 0; round < 60; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        auto& e = dynamic_cast<CindervaleAudioProcessorEditor&>(*editor);
        e.setSize(round % 2 == 0 ? 795 : 1060, round % 2 == 0 ? 480 : 640);
        auto* preset = processor.apvts.getParameter("preset");
        preset->setValueNotifyingHost(preset->convertTo0to1(static_cast<float>(round % 12)));
        if (round % 3 == 0)
            EditorTestAccess::autoButton(e).onClick();
        EditorTestAccess::tick(e, 5);
        if (round % 10 == 0)
            e.createComponentSnapshot(e.getLocalBounds(), true, 0.5f);
        lastInputLevel = EditorTestAccess::meter(e, "input").getLevel();
    }

    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    // The meters were fed from the audio thread's snapshot.
    EXPECT_GT(lastInputLevel, 0.0f);
}
} // namespace
