#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cdvui
{

// The interface font: the default sans-serif at a pixel height, optionally bold, with extra
// letter spacing as a fraction of the height when tracking is not 0. Shared by the
// look-and-feel and the editor's own painting.
juce::Font uiFont(float size, bool bold, float tracking);

// Dark instrument-panel drawing of the editor's buttons, switches, preset box, faders and
// knobs. Every length is multiplied by scale, which the editor sets from its width.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                              const juce::Colour& backgroundColour, bool highlighted,
                              bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted,
                        bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;

    // Size factor of the whole interface: its drawn width over kInterfaceWidth.
    float scale = 1.0f;
};

} // namespace cdvui
