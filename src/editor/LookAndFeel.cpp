/*
 * Draws the editor's text buttons, toggle switches, preset box, linear sliders and rotary knobs in
 * the cdvui palette, in place of JUCE's stock drawing. Each size in a drawing routine is written
 * for the interface's own size and multiplied by the member scale, so the same code draws at any
 * window size. Each control takes its accent from its own colour id (buttonOnColourId,
 * tickColourId, trackColourId, rotarySliderFillColourId), so one look-and-feel serves every
 * accent. The constructor sets the colours that JUCE's own drawing reads for popup menus, text
 * boxes, labels and text editors.
 */
#include "LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace cdvui
{

namespace
{
const juce::Colour kWell = Col::well;
const juce::Colour kRaised = Col::raised;
const juce::Colour kOutline = Col::outline;
const juce::Colour kMetalLight = Col::metalLight;
const juce::Colour kMetalDark = Col::metalDark;
const juce::Colour kCapLight = Col::capLight;
const juce::Colour kCapDark = Col::capDark;
const juce::Colour kTick = Col::tick;

// Replaces the colour's alpha with a raw byte and keeps its RGB. The cast keeps only the low byte,
// so callers pass values from 0 to 255.
juce::Colour withAlphaByte(juce::Colour c, int alpha)
{
    return c.withAlpha(static_cast<juce::uint8>(alpha));
}

// x is 0 at both ends, so the fill changes only with y, from y1 to y2 in the component's
// coordinates.
juce::ColourGradient vertical(juce::Colour top, float y1, juce::Colour bottom, float y2)
{
    return juce::ColourGradient(top, 0.0f, y1, bottom, 0.0f, y2, false);
}

// The rectangle grown by d on every side, sizes clamped at 0.
juce::Rectangle<float> grown(juce::Rectangle<float> r, float d)
{
    // A negative d shrinks the rectangle, as drawRotarySlider uses it. grown({10,10,4,4}, -3)
    // gives x 13, y 13 and a width of max(4-6, 0) = 0, so the position still moves when the size
    // clamps.
    return {r.getX() - d, r.getY() - d, std::max(r.getWidth() + 2.0f * d, 0.0f),
            std::max(r.getHeight() + 2.0f * d, 0.0f)};
}

// Rounded joints and end caps, used for the combo-box chevron and the knob arcs.
juce::PathStrokeType roundStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

juce::Font uiFont(float size, bool bold, float tracking)
{
    // The extra kerning factor is the letter spacing as a fraction of the font height.
    juce::Font font(size, bold ? juce::Font::bold : juce::Font::plain);
    if (tracking != 0.0f)
        font.setExtraKerningFactor(tracking);
    return font;
}

// The slider text box gets a transparent outline and background, so only its text shows over the
// panel.
LookAndFeel::LookAndFeel()
{
    setColour(juce::PopupMenu::backgroundColourId, Col::menu);
    setColour(juce::PopupMenu::textColourId, Col::text);
    setColour(juce::PopupMenu::highlightedBackgroundColourId,
              Col::cyan.withAlpha(static_cast<juce::uint8>(0x38)));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xffffffff));
    setColour(juce::ComboBox::textColourId, Col::text);
    setColour(juce::Slider::textBoxTextColourId, Col::text);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x00000000));
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0x00000000));
    setColour(juce::Slider::textBoxHighlightColourId,
              Col::cyan.withAlpha(static_cast<juce::uint8>(0x4c)));
    setColour(juce::Label::textColourId, Col::text);
    setColour(juce::TextEditor::backgroundColourId, kWell);
    setColour(juce::TextEditor::textColourId, Col::text);
}

LookAndFeel::~LookAndFeel() = default;

// The colour JUCE passes in is ignored; the accent comes from the button's buttonOnColourId
// instead. The body is inset by 1 pixel so that the outline, which is 2 pixels wide while pressed,
// stays inside the bounds.
void LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                       bool highlighted, bool down)
{
    const float s = scale;
    const juce::Colour c = button.findColour(juce::TextButton::buttonOnColourId);
    const bool on = button.getToggleState();
    const juce::Rectangle<float> r(1.0f, 1.0f, std::max(button.getWidth() - 2.0f, 0.0f),
                                   std::max(button.getHeight() - 2.0f, 0.0f));
    const float corner = 6.0f * s;

    juce::Colour top, bottom;
    // A button that is on gets a faint glow 3·scale outside its body and a fill tinted with its
    // accent. When off, it gets the raised-to-well gradient, lighter while hovered.
    if (on)
    {
        g.setColour(withAlphaByte(c, 0x24));
        g.fillRoundedRectangle(grown(r, 3.0f * s), 9.0f * s);
        top = withAlphaByte(c, 0x40);
        bottom = withAlphaByte(c, 0x14);
    }
    else
    {
        top = highlighted ? kRaised.brighter(0.12f) : kRaised;
        bottom = kWell;
    }
    g.setGradientFill(vertical(top, 1.0f, bottom, 1.0f + r.getHeight()));
    g.fillRoundedRectangle(r, corner);

    // The outline is the full accent when the button is on, a partly transparent accent on hover,
    // and the neutral rim otherwise.
    juce::Colour outline = Col::buttonRim;
    if (on)
        outline = c;
    else if (highlighted)
        outline = withAlphaByte(c, 0x99);
    g.setColour(outline);
    g.drawRoundedRectangle(r, corner, down ? 2.0f : 1.0f);
}

// The text colour follows only the toggle state; the hover and press flags are ignored.
void LookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const juce::Colour c = button.findColour(juce::TextButton::buttonOnColourId);
    g.setColour(button.getToggleState() ? c.brighter(0.4f) : Col::text);
    // Bold, with letter spacing of 0.16 of the font height; text too long for the button is cut
    // off.
    g.setFont(uiFont(11.5f * scale, true, 0.16f));
    g.drawText(button.getButtonText(), button.getLocalBounds().toFloat(),
               juce::Justification::centred, true);
}

// Draws the toggle as a pill with a round lamp at its left end and the text after the lamp. The
// corner radius q is half the inner height, so both ends are semicircles.
void LookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                   bool)
{
    const float s = scale;
    const float bw = std::max(button.getWidth() - 2.0f, 0.0f);
    const float bh = std::max(button.getHeight() - 2.0f, 0.0f);
    const juce::Rectangle<float> r(1.0f, 1.0f, bw, bh);
    const float q = bh / 2.0f;
    const juce::Colour t = button.findColour(juce::ToggleButton::tickColourId);
    const bool on = button.getToggleState();

    g.setColour(kWell);
    g.fillRoundedRectangle(r, q);

    if (on)
        g.setColour(withAlphaByte(t, 0xbf));
    else
        g.setColour(kOutline.brighter(highlighted ? 0.5f : 0.15f));
    g.drawRoundedRectangle(r, q, 1.0f);

    // The lamp's diameter is 0.36 of the inner height, and it sits at (centre, centre). For a
    // 26-pixel-high button, bh = 24, d = 8.64, the halo is 2.1·d = 18.14, and both are centred at
    // 1 + 12 = 13.
    const float d = 0.36f * bh;
    const float centre = 1.0f + q;
    if (on)
    {
        const float halo = d + 2.0f * 0.55f * d;
        g.setColour(withAlphaByte(t, 0x4c));
        g.fillEllipse(centre - halo / 2.0f, centre - halo / 2.0f, halo, halo);
        g.setColour(t);
    }
    else
    {
        g.setColour(Col::switchOff);
    }
    g.fillEllipse(centre - d / 2.0f, centre - d / 2.0f, d, d);

    g.setColour(on ? Col::text : Col::textDim);
    g.setFont(uiFont(11.5f * s, true, 0.18f));
    // The text starts one height in, past the left semicircle, and stops a quarter height short of
    // the right end. Each width is clamped at 0, so a narrow button draws no text area.
    const juce::Rectangle<float> textArea(1.0f + bh, 1.0f,
                                          std::max(std::max(bw - bh, 0.0f) - bh / 4.0f, 0.0f), bh);
    g.drawText(button.getButtonText(), textArea, juce::Justification::centredLeft, true);
}

// Font for the preset box's drop-down list.
juce::Font LookAndFeel::getPopupMenuFont()
{
    return uiFont(15.0f * scale, false, 0.0f);
}

// Draws only the box's body; the text is a child label placed by positionComboBoxText.
// isMouseOver(true) also counts the mouse over that label, so the outline stays bright while
// hovering the text.
void LookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                               juce::ComboBox& box)
{
    const float s = scale;
    const juce::Rectangle<float> r(0.5f, 0.5f, std::max(width - 1.0f, 0.0f),
                                   std::max(height - 1.0f, 0.0f));
    g.setGradientFill(vertical(kRaised, 0.0f, kWell, static_cast<float>(height)));
    g.fillRoundedRectangle(r, 7.0f * s);

    g.setColour(Col::cyan.withAlpha(static_cast<juce::uint8>(box.isMouseOver(true) ? 0xe6 : 0x8c)));
    g.drawRoundedRectangle(r, 7.0f * s, 1.2f);

    // A downward chevron 10·scale wide and 5·scale high, with its point 22·scale from the right
    // edge. At scale 1 in a 200x36 box, its points are (173,15.5), (178,20.5) and (183,15.5).
    const float x0 = static_cast<float>(width) - 22.0f * s;
    const float yc = static_cast<float>(height) / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath(x0 - 5.0f * s, yc - 2.5f * s);
    arrow.lineTo(x0, yc + 2.5f * s);
    arrow.lineTo(x0 + 5.0f * s, yc - 2.5f * s);
    g.setColour(Col::cyan);
    g.strokePath(arrow, roundStroke(1.8f * s));
}

juce::Font LookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return uiFont(15.0f * scale, true, 0.03f);
}

// The label starts 14·scale in and ends 30·scale before the right edge, which clears the chevron's
// left end at 27·scale from that edge. It uses the box font so its text matches what
// getComboBoxFont reports.
void LookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(static_cast<int>(14.0f * scale), 1,
                    box.getWidth() - static_cast<int>(44.0f * scale), box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
    label.setJustificationType(juce::Justification::centredLeft);
}

juce::Font LookAndFeel::getLabelFont(juce::Label&)
{
    return uiFont(13.0f * scale, true, 0.0f);
}

// Draws LinearVertical sliders upright and every other linear style horizontally. Each gets a tick
// scale, a recessed groove, a lit bar from the low end to the thumb, and a metal thumb. The track
// is 6·scale thick, centred across the slider's area.
void LookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                   float sliderPos, float, float, juce::Slider::SliderStyle style,
                                   juce::Slider& slider)
{
    const float s = scale;
    const bool isVertical = style == juce::Slider::LinearVertical;
    const juce::Colour a = slider.findColour(juce::Slider::trackColourId);
    const float t = 6.0f * s;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const juce::Rectangle<float> track =
        isVertical ? juce::Rectangle<float>(fx + fw / 2.0f - t / 2.0f, fy, t, fh)
                   : juce::Rectangle<float>(fx, fy + fh / 2.0f - t / 2.0f, fw, t);

    // Scale: longer marks at the ends and the middle.
    g.setColour(kTick);
    // Eleven marks at tenths of the track; marks 0, 5 and 10 are 9·scale long and the rest
    // 5·scale. Vertical sliders have marks on both sides, starting 16·scale out and reaching
    // toward the track. Horizontal sliders have them only above the track, at 0.7 of the length.
    for (int i = 0; i <= 10; ++i)
    {
        const float len = (i == 0 || i == 5 || i == 10) ? 9.0f * s : 5.0f * s;
        if (isVertical)
        {
            // Mark 0 is at the bottom. For a track from y 100 to 300, mark 5 is at 300 - 100 - 0.5
            // = 199.5, and the half pixel centres the 1-pixel mark on the division.
            const float yi =
                track.getBottom() - track.getHeight() * static_cast<float>(i) / 10.0f - 0.5f;
            g.fillRect(juce::Rectangle<float>(track.getX() - 16.0f * s, yi, len, 1.0f));
            g.fillRect(juce::Rectangle<float>(track.getRight() + 16.0f * s - len, yi, len, 1.0f));
        }
        else
        {
            const float xi = track.getX() + track.getWidth() * static_cast<float>(i) / 10.0f - 0.5f;
            g.fillRect(juce::Rectangle<float>(xi, track.getY() - 13.0f * s, 1.0f, 0.7f * len));
        }
    }

    const juce::Rectangle<float> groove = grown(track, 2.0f * s);
    g.setColour(kWell);
    g.fillRoundedRectangle(groove, 4.0f * s);
    g.setColour(kOutline);
    g.drawRoundedRectangle(groove, 4.0f * s, 1.0f);

    juce::Rectangle<float> bar;
    float p = 0.0f;
    if (isVertical)
    {
        // The bar end is clamped to the track so the bar stays inside the groove, while the thumb
        // below uses sliderPos as given. Vertical bars grow up from the bottom; horizontal bars
        // grow right from the left end.
        p = juce::jlimit(track.getY(), track.getBottom(), sliderPos);
        bar = {track.getX(), p, track.getWidth(), track.getBottom() - p};
    }
    else
    {
        p = juce::jlimit(track.getX(), track.getRight(), sliderPos);
        bar = {track.getX(), track.getY(), p - track.getX(), track.getHeight()};
    }
    // A bar under half a pixel in either direction draws nothing, so a slider at its minimum shows
    // no glow or stub.
    if (bar.getWidth() > 0.5f && bar.getHeight() > 0.5f)
    {
        g.setColour(withAlphaByte(a, 0x29));
        g.fillRoundedRectangle(grown(bar, 4.0f * s), 6.0f * s);
        // The bright end of the bar sits at the thumb.
        if (isVertical)
            g.setGradientFill(
                juce::ColourGradient(a, 0.0f, p, a.darker(0.9f), 0.0f, track.getBottom(), false));
        else
            g.setGradientFill(
                juce::ColourGradient(a.darker(0.9f), track.getX(), 0.0f, a, p, 0.0f, false));
        g.fillRoundedRectangle(bar, 3.0f * s);
    }

    // The thumb is 42x20·scale on a vertical track and 18x30·scale on a horizontal one. Its grip
    // line, in the accent colour, is 10·scale shorter than the thumb and lies across the track.
    const float tw = isVertical ? 42.0f * s : 18.0f * s;
    const float th = isVertical ? 20.0f * s : 30.0f * s;
    const juce::Point<float> centre = isVertical
                                          ? juce::Point<float>(track.getCentreX(), sliderPos)
                                          : juce::Point<float>(sliderPos, track.getCentreY());
    const juce::Rectangle<float> thumb(centre.x - tw / 2.0f, centre.y - th / 2.0f, tw, th);

    g.setColour(juce::Colour(0x8c000000));
    g.fillRoundedRectangle(thumb.translated(0.0f, 2.5f * s), 4.0f * s);
    g.setGradientFill(vertical(kMetalLight, thumb.getY(), kMetalDark, thumb.getBottom()));
    g.fillRoundedRectangle(thumb, 4.0f * s);
    g.setColour(Col::thumbRim.withAlpha(static_cast<juce::uint8>(0x99)));
    g.drawRoundedRectangle(juce::Rectangle<float>(thumb.getX() + 0.5f, thumb.getY() + 0.5f,
                                                  std::max(tw - 1.0f, 0.0f),
                                                  std::max(th - 1.0f, 0.0f)),
                           4.0f * s, 1.0f);
    g.setColour(a);
    const juce::Rectangle<float> grip = isVertical
                                            ? juce::Rectangle<float>(tw - 10.0f * s, 2.0f * s)
                                            : juce::Rectangle<float>(2.0f * s, th - 10.0f * s);
    g.fillRect(grip.withCentre(thumb.getCentre()));
}

// The knob area is the slider area shrunk by 4·scale on each side. The arc radius is 4·scale
// inside the largest circle that fits in that area, and the full-range arc is drawn first as a
// dark groove.
void LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                   float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                   juce::Slider& slider)
{
    const float s = scale;
    const juce::Colour f = slider.findColour(juce::Slider::rotarySliderFillColourId);
    const juce::Rectangle<float> b =
        grown(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y),
                                     static_cast<float>(width), static_cast<float>(height)),
              -4.0f * s);
    const float diameter = std::min(b.getWidth(), b.getHeight());
    const float cx = b.getCentreX(), cy = b.getCentreY();
    const float radius = diameter / 2.0f - 4.0f * s;

    juce::Path background;
    background.addCentredArc(cx, cy, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour(kWell);
    g.strokePath(background, roundStroke(5.5f * s));

    // A slider whose bipolar property is true draws its value arc from the middle of the range.
    // For a range of -2.4 to 2.4 radians and sliderPos 0.75, angle = 1.2, so the arc runs from 0
    // to 1.2.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool bipolar = static_cast<bool>(slider.getProperties().getWithDefault("bipolar", false));
    const float origin = bipolar ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;
    // A value within 0.01 radians of its origin draws no arc. The min and max order the two ends,
    // so the arc is drawn the same way on either side of the origin.
    if (std::abs(angle - origin) > 0.01f)
    {
        juce::Path value;
        value.addCentredArc(cx, cy, radius, radius, 0.0f, std::min(angle, origin),
                            std::max(angle, origin), true);
        g.setColour(withAlphaByte(f, 0x38));
        // A faint stroke 2.8 times wider than the value line, drawn beneath it, gives the line its
        // glow.
        g.strokePath(value, roundStroke(3.5f * s * 2.8f));
        g.setColour(f);
        g.strokePath(value, roundStroke(3.5f * s));
    }

    // The knob radius is 9·scale inside the arc radius, so the arcs ring the knob. The shadow is
    // the same circle moved 3·scale down and drawn first, and the cap is 0.8 of the knob radius.
    const float kr = radius - 9.0f * s;
    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)));
    g.fillEllipse(cx - kr, cy + 3.0f * s - kr, 2.0f * kr, 2.0f * kr);
    g.setGradientFill(vertical(kMetalLight, cy - kr, kMetalDark, cy + kr));
    g.fillEllipse(cx - kr, cy - kr, 2.0f * kr, 2.0f * kr);
    const float cap = 0.8f * kr;
    g.setGradientFill(vertical(kCapLight, cy - cap, kCapDark, cy + cap));
    g.fillEllipse(cx - cap, cy - cap, 2.0f * cap, 2.0f * cap);
    g.setColour(Col::metalLight.withAlpha(static_cast<juce::uint8>(0x80)));
    g.drawEllipse(cx - kr, cy - kr, 2.0f * kr, 2.0f * kr, 1.0f);

    // The pointer is built pointing up from the origin, spanning 0.74 to 0.34 of kr above the
    // centre. It is then rotated by angle and moved to the knob centre, so an angle of 0 points
    // straight up.
    juce::Path pointer;
    pointer.addRoundedRectangle(-1.6f * s, -0.74f * kr, 3.2f * s, 0.4f * kr, 1.6f * s);
    pointer.applyTransform(juce::AffineTransform::rotation(angle).translated(cx, cy));
    g.setColour(f);
    g.fillPath(pointer);
}

} // namespace cdvui
