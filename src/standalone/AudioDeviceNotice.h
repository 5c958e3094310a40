#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A strip across the foot of the window saying that the chosen audio system cannot play (JACK
// chosen with no JACK server running), with the ways out: ALSA, or the audio settings.
class AudioDeviceNotice : public juce::Component
{
public:
    AudioDeviceNotice();

    void show(const juce::String& message, bool offerAlsa);

    std::function<void()> onUseAlsa;
    std::function<void()> onAudioSettings;

    static constexpr int kHeight = 34;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label text;
    juce::TextButton useAlsa{"Use ALSA"};
    juce::TextButton settings{"Audio Settings..."};
    juce::TextButton close{"Close"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioDeviceNotice)
};
