/*
 * Extends the framework's standalone window with a tempo control in a taller title bar and a
 * notice shown when the saved set-up chose JACK but JACK is not playing. The tempo is read from
 * the settings, kept within the delay's range, written back on each change and pushed to the
 * processor at once and every 250 ms by the timer. Each change the device manager broadcasts
 * reruns updateAudioNotice, which uses jackDidNotStart and the current device to show or hide the
 * notice. The destructor stops the timer and the listener before the members go.
 */
#include "standalone/StandaloneWindow.h"

#include "engine/Tempo.h"
#include "processor/CindervaleAudioProcessor.h"

namespace
{
constexpr int kTitleBarHeight = 32;
const juce::String kJack = "JACK";
const juce::String kAlsa = "ALSA";

// The deviceType attribute of the saved audio set-up, or an empty string when none is saved.
juce::String savedDeviceType(juce::PropertySet& settings)
{
    if (const auto setup = settings.getXmlValue("audioSetup"))
        return setup->getStringAttribute("deviceType");
    return {};
}

bool isPlayingThrough(juce::AudioDeviceManager& devices, const juce::String& type)
{
    const auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->getTypeName() == type;
}
} // namespace

StandaloneWindow::StandaloneWindow(const juce::String& title, juce::PropertySet& settingsToUse)
    : juce::StandaloneFilterWindow(title,
                                   juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                       juce::ResizableWindow::backgroundColourId),
                                   &settingsToUse, false),
      settings(settingsToUse)
{
    // A taller title bar holds the tempo beside the Options button; the editor keeps its size.
    const int extra = kTitleBarHeight - getTitleBarHeight();
    setTitleBarHeight(kTitleBarHeight);
    // If the framework's bar were 26 pixels high, extra is 6 and the window grows by 6, so the
    // content area keeps its height.
    setSize(getWidth(), getHeight() + extra);

    // A value damaged by hand (text reads as 0) is no choice of the player's.
    const double saved = settings.getDoubleValue(kTempoKey, cdv::kFallbackBpm);
    // Anything outside the slowest to fastest range falls back, so the control never starts
    // outside its own slider range.
    tempo.setTempo(saved >= cdv::kSlowestBpm && saved <= cdv::kFastestBpm ? saved : cdv::kFallbackBpm);
    tempo.onTempoChange = [this](double bpm)
    {
        settings.setValue(kTempoKey, bpm);
        applyTempo();
    };
    Component::addAndMakeVisible(tempo);
    applyTempo();

    audioNotice.onUseAlsa = [this]
    {
        jackDidNotStart = false;
        // The flag is cleared first, so the update that follows finds neither JACK chosen nor a
        // failed start and hides the notice.
        getDeviceManager().setCurrentAudioDeviceType(kAlsa, true);
        updateAudioNotice();
    };
    audioNotice.onAudioSettings = [this] { pluginHolder->showAudioSettingsDialog(); };
    Component::addChildComponent(audioNotice);

    // Worked out before the listener is added, so the first update already knows whether the
    // fallback device is standing in for JACK.
    jackDidNotStart =
        savedDeviceType(settings) == kJack && !isPlayingThrough(getDeviceManager(), kJack);
    getDeviceManager().addChangeListener(this);
    updateAudioNotice();

    // "Reset to default state" makes a new processor: it gets the tempo at the next tick.
    startTimer(250);
    resized();
}

StandaloneWindow::~StandaloneWindow()
{
    stopTimer();
    getDeviceManager().removeChangeListener(this);
}

CindervaleAudioProcessor* StandaloneWindow::processor() const
{
    return dynamic_cast<CindervaleAudioProcessor*>(getAudioProcessor());
}

void StandaloneWindow::applyTempo()
{
    if (auto* p = processor())
        p->setTempoWithoutHost(tempo.getTempo());
}

void StandaloneWindow::updateAudioNotice()
{
    auto& devices = getDeviceManager();
    if (isPlayingThrough(devices, kJack))
        jackDidNotStart = false;
    const bool jackChosen = devices.getCurrentAudioDeviceType() == kJack;
    if ((!jackChosen && !jackDidNotStart) || isPlayingThrough(devices, kJack))
    {
        audioNotice.setVisible(false);
        // Forgetting the message lets the same notice show again if JACK later fails once more.
        lastNotice = {};
        return;
    }

    juce::String message = "JACK is chosen, but no JACK server is running.";
    const auto* device = devices.getCurrentAudioDevice();
    if (device != nullptr)
        message << " Playing through " << device->getTypeName() << " (" << device->getName()
                << ") instead.";
    else
        message << " Start one, or play through ALSA.";
    // Shown again only when something changed, not after the player closed it.
    if (message != lastNotice)
        audioNotice.show(message, device == nullptr || device->getTypeName() != kAlsa);
    lastNotice = message;
}

void StandaloneWindow::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateAudioNotice();
}

void StandaloneWindow::timerCallback()
{
    applyTempo();
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    // Right of the framework's Options button, which ends at x = 68.
    const int height = getTitleBarHeight() - 8;
    // At a 32-pixel bar the height is 24 and the width is 50 + 150 + 6 + 48 = 254.
    tempo.setBounds(80, 4, TempoControl::preferredWidth(height), height);
    if (auto* content = getContentComponent())
        audioNotice.setBounds(content->getBounds().removeFromBottom(AudioDeviceNotice::kHeight));
}
