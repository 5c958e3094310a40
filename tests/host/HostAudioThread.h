#pragma once

#include "PluginHost.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace cdvhost
{

// The host's audio thread while a window is open: processes noise block after block (or
// silence, while the host says so), automating parameters if asked, until told to stop;
// remembers whether any output sample was out of bounds.
class HostAudioThread
{
public:
    HostAudioThread(juce::AudioPluginInstance& pluginIn, uint32_t seed, bool automate)
        : plugin(pluginIn), thread([this, seed, automate] { run(seed, automate); })
    {
    }

    ~HostAudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    // Silence goes on being processed, as a host plays a silent stretch of a track.
    void setSilent(bool shouldBeSilent) { silent = shouldBeSilent; }

    bool sawBadOutput() const { return bad.load(); }
    int blocks() const { return count.load(); }

private:
    void run(uint32_t seed, bool automate)
    {
        std::mt19937 random(seed);
        const auto params = parameters(plugin);
        const Signal input = noise(2, 256, 0.4f, random);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        while (!stopping.load())
        {
            if (automate)
                for (int i = 0; i < 2; ++i)
                    if (const size_t index = random() % params.size(); index != bypassIndex)
                        params[index]->setValue(
                            std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
            if (silent.load())
                buffer.clear();
            else
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom(c, 0, input[static_cast<size_t>(c)].data(), 256);
            {
                const juce::ScopedLock lock(plugin.getCallbackLock());
                plugin.processBlock(buffer, midi);
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (!std::isfinite(buffer.getSample(c, i)) ||
                        std::abs(buffer.getSample(c, i)) >= kSafetyBound)
                        bad = true;
            ++count;
            // Roughly real time at 48 kHz, so the message thread gets its share of the cores.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stopping{false};
    std::atomic<bool> silent{false};
    std::atomic<bool> bad{false};
    std::atomic<int> count{0};
    std::thread thread;
};

} // namespace cdvhost
