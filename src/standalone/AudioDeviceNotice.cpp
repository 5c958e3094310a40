/*
 * A notice strip whose buttons hand off to callbacks set by its owner; show() sets the message,
 * shows or hides the ALSA button, lays out again and brings the strip forward.
 */
#include "standalone/AudioDeviceNotice.h"

AudioDeviceNotice::AudioDeviceNotice()
{
    text.setColour(juce::Label::textColourId, juce::Colours::black);
    text.setMinimumHorizontalScale(0.7f);
    addAndMakeVisible(text);
    // The callbacks are checked at click time, so the owner may set them later or leave them
    // empty.
    useAlsa.onClick = [this]
    {
        if (onUseAlsa)
            onUseAlsa();
    };
    settings.onClick = [this]
    {
        if (onAudioSettings)
            onAudioSettings();
    };
    close.onClick = [this] { setVisible(false); };
    // Hidden until show() offers ALSA.
    addChildComponent(useAlsa);
    addAndMakeVisible(settings);
    addAndMakeVisible(close);
}

void AudioDeviceNotice::show(const juce::String& message, bool offerAlsa)
{
    text.setText(message, juce::dontSendNotification);
    useAlsa.setVisible(offerAlsa);
    // Layout depends on whether the ALSA button is visible, which may have just changed.
    resized();
    setVisible(true);
    toFront(false);
}

void AudioDeviceNotice::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xfff2c94c));
}

void AudioDeviceNotice::resized()
{
    auto area = getLocalBounds().reduced(6, 5);
    close.setBounds(area.removeFromRight(60));
    area.removeFromRight(6);
    settings.setBounds(area.removeFromRight(130));
    // Buttons are placed from the right edge with 6-pixel gaps; the label takes whatever width
    // remains.
    if (useAlsa.isVisible())
    {
        area.removeFromRight(6);
        useAlsa.setBounds(area.removeFromRight(90));
    }
    text.setBounds(area);
}
