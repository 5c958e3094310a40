#pragma once

#include "standalone/AudioDeviceNotice.h"
#include "standalone/TempoControl.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

class CindervaleAudioProcessor;

// The program's window: the framework's standalone window (the plug-in's editor, the Options
// menu with the audio settings, the input-muted banner), with the delay's tempo in its title
// bar, since there is no host to give one, and a notice when the chosen audio system cannot
// play.
class StandaloneWindow : public juce::StandaloneFilterWindow,
                         private juce::ChangeListener,
                         private juce::Timer
{
public:
    // The settings (audio set-up, input muting, the plug-in's state, the tempo) live in
    // settingsToUse, which must outlive the window.
    StandaloneWindow(const juce::String& title, juce::PropertySet& settingsToUse);
    ~StandaloneWindow() override;

    void resized() override;

    // Where the settings keep the player's tempo.
    static constexpr const char* kTempoKey = "tempo";

private:
    CindervaleAudioProcessor* processor() const;
    void applyTempo();
    void updateAudioNotice();
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::PropertySet& settings;
    TempoControl tempo;
    AudioDeviceNotice audioNotice;
    // The settings chose JACK, but it did not start: the framework fell back to another
    // device type (or none). Cleared once JACK plays or the player chooses otherwise.
    bool jackDidNotStart = false;
    juce::String lastNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandaloneWindow)
};
