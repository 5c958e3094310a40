/*
 * Checks that the editor's controls are bound to the processor's parameters. Each slider must sit
 * at the bounds the layout gives for it, use the expected style, double-click back to its
 * parameter's default, cover the parameter's range and move in step with it both ways. The rotary
 * knobs must share one sweep, with only aggression marked bipolar. The preset box must list the
 * twelve voicings, and the toggle switches must follow their parameters.
 */
#include "EditorTestAccess.h"

#include "engine/Voicings.h"

#include <gtest/gtest.h>

namespace
{
struct SliderCase
{
    const char* id;
    // A key into the map that EditorTestAccess::layout returns.
    const char* member; // the slider the editor lays out for it
    juce::Slider::SliderStyle style;
    // In parameter units, and checked against the parameter's own default too.
    float doubleClickValue;
};

// Each slider is bound to its parameter (the one laid out in its place) and double-clicks back to
// that parameter's default.
TEST(EditorControls, SlidersAreBoundToTheirParameters)
{
    const SliderCase cases[] = {
        {"ns1", "ns1Slider", juce::Slider::LinearVertical, 0.0f},
        {"quality", "qualitySlider", juce::Slider::LinearVertical, 25.0f},
        {"aggression", "aggressionSlider", juce::Slider::RotaryHorizontalVerticalDrag, 50.0f},
        {"leveler", "levelerSlider", juce::Slider::RotaryHorizontalVerticalDrag, 40.0f},
        {"output", "outputSlider", juce::Slider::RotaryHorizontalVerticalDrag, 0.0f},
        {"reverb_mix", "reverbMixSlider", juce::Slider::LinearHorizontal, 25.0f},
        {"delay_mix", "delayMixSlider", juce::Slider::LinearHorizontal, 15.0f},
    };
    EditorRig rig;
    const auto layout = EditorTestAccess::layout(*rig.editor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto& slider = EditorTestAccess::slider(*rig.editor, c.id);
        auto* parameter = rig.processor.apvts.getParameter(c.id);
        // at() throws if the layout has no entry for the member, failing the test.
        EXPECT_EQ(slider.getBounds(), layout.at(c.member));
        EXPECT_EQ(slider.getSliderStyle(), c.style);
        EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ(slider.getDoubleClickReturnValue(), c.doubleClickValue);
        // The default is normalised, so it is converted to parameter units before the comparison.
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getDefaultValue()),
                        c.doubleClickValue);
        EXPECT_DOUBLE_EQ(slider.getMinimum(), parameter->getNormalisableRange().start);
        EXPECT_DOUBLE_EQ(slider.getMaximum(), parameter->getNormalisableRange().end);
        EXPECT_TRUE(slider.isTextBoxEditable());

        // The parameter moves the slider, the slider moves the parameter.
        const float inside = parameter->convertFrom0to1(0.3f);
        rig.setParameter(c.id, inside);
        // The slider holds a double and the parameter a float, so the values are compared within
        // 1e-4.
        EXPECT_NEAR(slider.getValue(), inside, 1e-4);
        slider.setValue(parameter->convertFrom0to1(0.7f), juce::sendNotificationSync);
        EXPECT_NEAR(rig.raw(c.id), parameter->convertFrom0to1(0.7f), 1e-4);
    }
}

TEST(EditorControls, ValueTextsComeFromTheParameters)
{
    EditorRig rig;
    EXPECT_EQ(EditorTestAccess::slider(*rig.editor, "aggression").getTextFromValue(50.0),
              "Neutral");
    EXPECT_EQ(EditorTestAccess::slider(*rig.editor, "output").getTextFromValue(3.5), "+3.5 dB");
    EXPECT_EQ(EditorTestAccess::slider(*rig.editor, "quality").getTextFromValue(25.0), "25 %");
}

TEST(EditorControls, KnobsSweepThroughTwelveOClockAndOnlyAggressionIsBipolar)
{
    EditorRig rig;
    for (const char* id : {"aggression", "leveler", "output"})
    {
        SCOPED_TRACE(id);
        const auto& knob = EditorTestAccess::slider(*rig.editor, id);
        const auto rotary = knob.getRotaryParameters();
        // The two angles add up to 4π, so the sweep is centred on 2π, which is twelve o'clock.
        EXPECT_FLOAT_EQ(rotary.startAngleRadians, 3.8327432f);
        EXPECT_FLOAT_EQ(rotary.endAngleRadians, 8.733627f);
        EXPECT_TRUE(rotary.stopAtEnd);
        // The "bipolar" component property, read as false when absent, must be set on aggression
        // alone.
        EXPECT_EQ(static_cast<bool>(knob.getProperties().getWithDefault("bipolar", false)),
                  std::string(id) == "aggression");
    }
}

TEST(EditorControls, PresetBoxListsTheTwelveVoicingsAndDrivesTheParameter)
{
    EditorRig rig;
    auto& box = EditorTestAccess::presetBox(*rig.editor);
    // Stops here if the count is wrong, since the checks below index up to 11.
    ASSERT_EQ(box.getNumItems(), 12);
    EXPECT_EQ(box.getItemText(0), "1.  Classic Acoustic");
    EXPECT_EQ(box.getItemText(8), "9.  Afrobeat / Tropical Pluck Electric");
    EXPECT_EQ(box.getItemText(11), "12.  Aggressive Funk / Tight Rhythm");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(box.getItemId(i), i + 1);

    // Id 8 maps to preset 7, and preset 3 maps back to id 4.
    box.setSelectedId(8, juce::sendNotificationSync);
    EXPECT_EQ(rig.raw("preset"), 7.0f);
    rig.setParameter("preset", 3.0f);
    EXPECT_EQ(box.getSelectedId(), 4);
}

TEST(EditorControls, SwitchesAreBoundToTheirParameters)
{
    EditorRig rig;
    const auto layout = EditorTestAccess::layout(*rig.editor);
    const std::pair<const char*, const char*> switches[] = {
        {"bypass", "bypassToggle"}, {"reverb_on", "reverbToggle"}, {"delay_on", "delayToggle"}};
    for (const auto& [id, member] : switches)
    {
        SCOPED_TRACE(id);
        auto& toggle = EditorTestAccess::toggle(*rig.editor, id);
        EXPECT_EQ(toggle.getBounds(), layout.at(member));
        // A switch parameter counts as on above 0.5.
        const bool initially = rig.raw(id) > 0.5f;
        EXPECT_EQ(toggle.getToggleState(), initially);
        // Flipping from whatever the initial value is tests the binding in the direction that
        // changes the parameter.
        toggle.setToggleState(!initially, juce::sendNotificationSync);
        EXPECT_EQ(rig.raw(id) > 0.5f, !initially);
    }
}
} // namespace
