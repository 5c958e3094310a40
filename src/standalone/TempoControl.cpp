/*
 * Builds the title-bar tempo control: a caption, an inc/dec slider limited to the delay's range in
 * 0.1 BPM steps, and a TAP button. Typed, dragged and tapped values all reach onTempoChange
 * through the slider's onValueChange. setTempo changes the shown value silently, so a restored
 * tempo is not reported back.
 */
#include "standalone/TempoControl.h"

#include "engine/Tempo.h"

TempoControl::TempoControl()
{
    caption.setText("Tempo", juce::dontSendNotification);
    caption.setJustificationType(juce::Justification::centredRight);
    addAndMakeVisible(caption);

    value.setSliderStyle(juce::Slider::IncDecButtons);
    value.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 80, 20);
    value.setRange(cdv::kSlowestBpm, cdv::kFastestBpm, 0.1);
    value.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_Vertical);
    value.setTextValueSuffix(" BPM");
    value.setNumDecimalPlacesToDisplay(1);
    value.setValue(cdv::kFallbackBpm, juce::dontSendNotification);
    value.setTooltip("The delay's tempo: type it, drag up or down, or tap it in with TAP");
    value.onValueChange = [this]
    {
        if (onTempoChange)
            onTempoChange(value.getValue());
    };
    addAndMakeVisible(value);

    tapButton.setButtonText("TAP");
    tapButton.setTooltip("Tap the beat: the tempo follows your last few taps");
    // Firing on press takes the tap's time at the moment the finger lands, not on release.
    tapButton.setTriggeredOnMouseDown(true);
    tapButton.onClick = [this] { tapped(); };
    addAndMakeVisible(tapButton);
}

void TempoControl::setTempo(double bpm)
{
    value.setValue(bpm, juce::dontSendNotification);
}

double TempoControl::getTempo() const
{
    return value.getValue();
}

void TempoControl::tapped()
{
    // Milliseconds to seconds. The first tap, or one after a long pause, yields no tempo.
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    if (const auto bpm = taps.tap(now))
        value.setValue(*bpm, juce::sendNotificationSync);
}

int TempoControl::preferredWidth(int height)
{
    // Caption 50, slider 150, gap 6 and a TAP button twice the height: at height 24 that is 254.
    return 50 + 150 + 6 + 2 * height;
}

void TempoControl::resized()
{
    auto area = getLocalBounds();
    caption.setBounds(area.removeFromLeft(50));
    tapButton.setBounds(area.removeFromRight(2 * getHeight()));
    area.removeFromRight(6);
    value.setBounds(area);
}
