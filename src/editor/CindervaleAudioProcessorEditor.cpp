/*
 * Builds the editor's controls from a table that binds each parameter to a control of its kind,
 * lays them out in three panels scaled from a reference width, and paints the panel chrome,
 * headings and voicing read-outs. resized stores the areas that paint draws into, so paint depends
 * on a prior resized. A 60 Hz timer smooths the processor's meter snapshot into the meters and
 * runs the AUTO logic: autoArmed, autoTarget and lastPreset are shared between the AUTO button's
 * click handler and the timer, which re-targets NS1 when the preset changes and disarms when NS1
 * is moved away.
 */
#include "CindervaleAudioProcessorEditor.h"

#include "editor/NativeTarget.h"
#include "editor/VoicingReadout.h"
#include "engine/FactoryPresets.h"
#include "engine/Voicings.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace Col = cdvui::Col;
using cdvui::uiFont;

// The width the layout constants are drawn at; resized and paint divide the content width by it to
// get the scale s.
constexpr auto kReferenceWidth = static_cast<float>(cdvui::kInterfaceWidth);

// Wraps one change in begin and end gestures so a host sees a single touch; the value is a real
// value, converted to 0..1 here. A null parameter is ignored.
void setParameterAsGesture(juce::RangedAudioParameter* parameter, float value)
{
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    parameter->endChangeGesture();
}

void drawPanel(juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title,
               juce::Colour accent, float s)
{
    const auto f = r.toFloat();
    const float x = f.getX(), y = f.getY(), w = f.getWidth(), h = f.getHeight();

    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x73)));
    // The shadow is the same rectangle 3*s lower, drawn first so the body covers all but its
    // bottom edge.
    g.fillRoundedRectangle(x, y + 3.0f * s, w, h, 10.0f * s);

    g.setGradientFill(juce::ColourGradient(cdvui::Col::raised, 0.0f, y, cdvui::Col::panelBottom,
                                           0.0f, y + h, false));
    g.fillRoundedRectangle(x, y, w, h, 10.0f * s);

    g.setGradientFill(juce::ColourGradient(
        cdvui::Col::metalLight.withAlpha(static_cast<juce::uint8>(0x8c)), 0.0f, y,
        cdvui::Col::outline.withAlpha(static_cast<juce::uint8>(0x66)), 0.0f, y + h, false));
    // Inset by half a pixel so the 1-pixel outline sits on pixel centres; the max keeps a tiny
    // panel from passing a negative size.
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f),
                           10.0f * s, 1.0f);

    const float ux = x + 16.0f * s, uy = y + 34.0f * s, uw = w - 32.0f * s;
    // Underline 34*s down, fading from the accent at the left to transparent at the right end.
    g.setGradientFill(juce::ColourGradient(accent.withAlpha(static_cast<juce::uint8>(0xe6)), ux,
                                           0.0f, accent.withAlpha(static_cast<juce::uint8>(0)),
                                           ux + uw, 0.0f, false));
    g.fillRect(juce::Rectangle<float>(ux, uy, uw, 1.5f * s));

    g.setColour(accent);
    g.fillEllipse(x + 16.0f * s, y + 15.0f * s, 6.0f * s, 6.0f * s);

    g.setColour(cdvui::Col::text);
    g.setFont(uiFont(12.5f * s, true, 0.22f));
    g.drawText(title, juce::Rectangle<float>(x + 28.0f * s, y + 9.0f * s, w - 40.0f * s, 18.0f * s),
               juce::Justification::centredLeft, true);
}

// Two read-out lines in the top and bottom halves of an info area.
void drawInfoLines(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& first,
                   const juce::String& second)
{
    // Odd heights give the extra pixel to the second line: a height of 41 gives 20 and 21.
    const int half = area.getHeight() / 2;
    g.drawText(first,
               juce::Rectangle<int>(area.getX(), area.getY(), area.getWidth(), std::max(half, 0))
                   .toFloat(),
               juce::Justification::centredLeft, true);
    g.drawText(second,
               juce::Rectangle<int>(area.getX(), area.getY() + half, area.getWidth(),
                                    std::max(area.getHeight() - half, 0))
                   .toFloat(),
               juce::Justification::centredLeft, true);
}

void drawSectionFrame(juce::Graphics& g, juce::Rectangle<int> section, float s)
{
    const auto f = section.toFloat();
    g.setColour(cdvui::Col::well.withAlpha(static_cast<juce::uint8>(0x8c)));
    g.fillRoundedRectangle(f, 8.0f * s);
    g.setColour(cdvui::Col::outline);
    g.drawRoundedRectangle(f.getX() + 0.5f, f.getY() + 0.5f, std::max(f.getWidth() - 1.0f, 0.0f),
                           std::max(f.getHeight() - 1.0f, 0.0f), 8.0f * s, 1.0f);
}
} // namespace

using Editor = CindervaleAudioProcessorEditor;

// One entry per parameter in enum order; a member pointer's position in the braces (choice,
// toggle, number) says which kind of control it is, and the other two stay null.
constexpr std::array<Editor::ParameterControl, cdv::kNumParameters> Editor::kParameterControls{{
    {cdv::Parameter::preset, &Editor::presetBox},
    {cdv::Parameter::bypass, nullptr, &Editor::bypassToggle},
    {cdv::Parameter::ns1, nullptr, nullptr, &Editor::ns1Slider},
    {cdv::Parameter::quality, nullptr, nullptr, &Editor::qualitySlider},
    {cdv::Parameter::aggression, nullptr, nullptr, &Editor::aggressionSlider},
    {cdv::Parameter::leveler, nullptr, nullptr, &Editor::levelerSlider},
    {cdv::Parameter::output, nullptr, nullptr, &Editor::outputSlider},
    {cdv::Parameter::reverbMix, nullptr, nullptr, &Editor::reverbMixSlider},
    {cdv::Parameter::reverbOn, nullptr, &Editor::reverbToggle},
    {cdv::Parameter::delayMix, nullptr, nullptr, &Editor::delayMixSlider},
    {cdv::Parameter::delayOn, nullptr, &Editor::delayToggle},
}};

// Compile-time check behind the static_assert in the constructor: entry i must name parameter i
// and set exactly the pointer that matches the table's kind. Reordering the parameters or adding
// one without a matching entry stops the build.
constexpr bool Editor::controlsFollowTheTable()
{
    for (int i = 0; i < cdv::kNumParameters; ++i)
    {
        const auto& c = kParameterControls[static_cast<size_t>(i)];
        const auto kind = cdv::kParameterTable[i].kind;
        if (c.parameter != static_cast<cdv::Parameter>(i) ||
            (c.choice != nullptr) != (kind == cdv::ParameterKind::choice) ||
            (c.toggle != nullptr) != (kind == cdv::ParameterKind::toggle) ||
            (c.number != nullptr) != (kind == cdv::ParameterKind::number))
            return false;
    }
    return true;
}

CindervaleAudioProcessorEditor::CindervaleAudioProcessorEditor(CindervaleAudioProcessor& p)
    : AudioProcessorEditor(&p), processorRef(p)
{
    namespace ids = cdv::ids;
    auto& apvts = processorRef.apvts;

    setLookAndFeel(&editorLookAndFeel);

    // The box lists its items in their order, so its numbers need no padding for sorting.
    for (int i = 0; i < cdv::kNumPresetNames; ++i)
        presetBox.addItem(juce::String(i + 1) + ".  " + cdv::kPresetNames[static_cast<size_t>(i)],
                          i + 1);
    addAndMakeVisible(presetBox);

    bypassToggle.setColour(juce::ToggleButton::tickColourId, Col::amber);
    addAndMakeVisible(bypassToggle);

    // The text box sizes set here are replaced in resized with scaled ones.
    auto fader = [this](juce::Slider& slider, juce::Colour colour)
    {
        slider.setSliderStyle(juce::Slider::LinearVertical);
        slider.setVelocityBasedMode(false);
        slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 22);
        slider.setColour(juce::Slider::trackColourId, colour);
        addAndMakeVisible(slider);
    };
    fader(ns1Slider, Col::cyan);
    fader(qualitySlider, Col::violet);

    const float pi = juce::MathConstants<float>::pi;
    auto knob = [this, pi](juce::Slider& slider, juce::Colour colour)
    {
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        // The sweep runs from 1.22π to 2.78π, 1.56π in all, centred on 2π, which is twelve
        // o'clock; the last argument stops dragging at the ends.
        slider.setRotaryParameters(pi * 1.22f, pi * 2.78f, true);
        slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 90, 22);
        slider.setColour(juce::Slider::rotarySliderFillColourId, colour);
        addAndMakeVisible(slider);
    };
    knob(aggressionSlider, Col::violet);
    knob(levelerSlider, Col::cyan);
    knob(outputSlider, Col::green);
    // Aggression lights from twelve o'clock: below it softens, above it bites.
    aggressionSlider.getProperties().set("bipolar", true);

    auto mixFader = [this](juce::Slider& slider)
    {
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 64, 22);
        slider.setColour(juce::Slider::trackColourId, Col::green);
        addAndMakeVisible(slider);
    };
    mixFader(reverbMixSlider);
    mixFader(delayMixSlider);

    static_assert(controlsFollowTheTable(), "one control of the parameter's kind per parameter");
    // Each control's attachment is built from its table entry and stored at the parameter's index;
    // the member pointer is applied to this to reach the control.
    for (const auto& control : kParameterControls)
    {
        const char* id = cdv::parameterInfo(control.parameter).id;
        auto& attachment = attachments[static_cast<size_t>(control.parameter)];
        if (control.choice != nullptr)
            attachment.choice =
                std::make_unique<ComboBoxAttachment>(apvts, id, this->*control.choice);
        else if (control.toggle != nullptr)
            attachment.toggle =
                std::make_unique<ButtonAttachment>(apvts, id, this->*control.toggle);
        else
            attachment.number =
                std::make_unique<SliderAttachment>(apvts, id, this->*control.number);
    }
    // Each slider's attachment also sets its double-click value to the parameter's default.

    // Only updateAutoButton sets the toggle state: it shows whether AUTO is armed.
    autoButton.setClickingTogglesState(false);
    autoButton.setColour(juce::TextButton::buttonOnColourId, Col::cyan);
    autoButton.setTooltip("Sets NS1 to the recommended clean-up point for this preset. Click "
                          "again to return to 0%.");
    autoButton.onClick = [this] { onAutoClicked(); };
    addAndMakeVisible(autoButton);

    reverbToggle.setColour(juce::ToggleButton::tickColourId, Col::green);
    delayToggle.setColour(juce::ToggleButton::tickColourId, Col::green);
    addAndMakeVisible(reverbToggle);
    addAndMakeVisible(delayToggle);

    for (auto* meter : {&cleanMeter, &harmonicsMeter, &reductionMeter, &inputMeter, &outputMeter})
        addAndMakeVisible(meter);

    // Hosts negotiate sizes through the constrainer, with the interface's proportions; a host
    // that sizes the window itself may lift them.
    setResizable(true, true);
    setResizeLimits(795, 480, 1696, 1024);
    // The ratio comes from the default size, so sizes the constrainer hands back keep that shape
    // within the limits above.
    getConstrainer()->setFixedAspectRatio(static_cast<double>(kDefaultWidth) / kDefaultHeight);
    setSize(kDefaultWidth, kDefaultHeight);

    // Seeds the preset the timer compares against, so the first tick does not treat the current
    // preset as a change and re-target AUTO.
    lastPreset = static_cast<int>(apvts.getRawParameterValue(ids::preset)->load());

    updateAutoButton();
    // The ticks drive the meter smoothing and the preset and AUTO checks.
    startTimerHz(60);
}

CindervaleAudioProcessorEditor::~CindervaleAudioProcessorEditor()
{
    // The timer stops first so no tick runs during destruction; the look-and-feel is cleared
    // because editorLookAndFeel is a member, destroyed after this body while components could
    // still point at it.
    stopTimer();
    setLookAndFeel(nullptr);
}

void CindervaleAudioProcessorEditor::onAutoClicked()
{
    auto& apvts = processorRef.apvts;
    // The preset's raw real value, truncated to an int index below.
    const float rawPreset = apvts.getRawParameterValue(cdv::ids::preset)->load();

    float ns1 = 0.0f;
    // A click while armed disarms and sets NS1 back to 0; otherwise the preset's recommended
    // amount becomes both the target and NS1's new value.
    if (autoArmed)
    {
        autoArmed = false;
    }
    else
    {
        ns1 = cdv::autoNs1Percent(static_cast<int>(rawPreset));
        autoTarget = ns1;
        autoArmed = true;
    }
    setParameterAsGesture(apvts.getParameter(cdv::ids::ns1), ns1);
    updateAutoButton();
}

void CindervaleAudioProcessorEditor::updateAutoButton()
{
    // dontSendNotification, so showing the state does not fire onClick and re-enter onAutoClicked.
    autoButton.setToggleState(autoArmed, juce::dontSendNotification);
    const juce::String text =
        autoArmed
            ? "AUTO  " +
                  juce::String(static_cast<juce::int64>(cdv::text::roundHalfEven(autoTarget))) +
                  "%  (RESET)"
            : juce::String("AUTO-TARGET");
    autoButton.setButtonText(text);
}

void CindervaleAudioProcessorEditor::resized()
{
    // contentArea is the fitted interface inside the window; it, not the window, sets the scale.
    contentArea = cdvui::fittedContent(getLocalBounds());
    const float s = static_cast<float>(contentArea.getWidth()) / kReferenceWidth;
    // R scales a reference length and rounds it: at s = 2, R(18) is 36.
    const auto R = [s](float k) { return juce::roundToInt(k * s); };
    // Nearest integer, where this framework version's proportionOfWidth truncates.
    const auto proportionOfWidth = [](const juce::Rectangle<int>& r, double p)
    { return juce::roundToInt(r.getWidth() * p); };

    editorLookAndFeel.scale = s;

    auto area = contentArea.reduced(R(18));
    headerArea = area.removeFromTop(R(62));

    auto header = headerArea;
    bypassToggle.setBounds(header.removeFromRight(R(124)).withSizeKeepingCentre(R(124), R(34)));
    // Centred in the whole header, then moved right by R(60); headerArea is used rather than
    // header so the bypass column just cut from header does not shift it.
    presetBox.setBounds(headerArea.withSizeKeepingCentre(R(380), R(38)).translated(R(60), 0));

    area.removeFromTop(R(14));
    area.removeFromBottom(R(22));

    // The panels split the width in turn: at 1000 pixels and s = 1, clean takes 205 and a 14 gap
    // leaves 781; spatial takes 36% of that, 281, and another gap leaves 486 for enhance.
    cleanPanel = area.removeFromLeft(proportionOfWidth(area, 0.205));
    area.removeFromLeft(R(14));
    spatialPanel = area.removeFromRight(proportionOfWidth(area, 0.36));
    area.removeFromRight(R(14));
    enhancePanel = area;

    // A fader with its meter on the right and the meter's caption below the meter.
    const auto faderBlock = [&R](juce::Rectangle<int> c, juce::Slider& faderSlider,
                                 juce::Rectangle<int>& caption, cdvui::Meter& meter)
    {
        // A 118-wide column at s = 1: 14 on the right for the meter, 2 of gap and 102 for the
        // fader. The caption is the meter strip's bottom 22 widened by 14 on each side, and the
        // meter keeps the rest, inset 11 at top and bottom.
        auto b = c.withSizeKeepingCentre(R(118), c.getHeight());
        auto m = b.removeFromRight(R(14));
        b.removeFromRight(R(2));
        faderSlider.setBounds(b);
        caption = m.removeFromBottom(R(22)).expanded(R(14), 0);
        meter.setBounds(m.reduced(0, R(11)));
    };

    {
        auto c = cleanPanel.reduced(R(16));
        c.removeFromTop(R(36));
        ns1TitleArea = c.removeFromTop(R(24));
        const auto a = c.removeFromBottom(R(40));
        autoButton.setBounds(a.withSizeKeepingCentre(std::min(a.getWidth(), R(190)), R(32)));
        c.removeFromBottom(R(8));
        // Text boxes are sized in pixels, so they are reset to scaled sizes on every resize.
        ns1Slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, R(84), R(22));
        faderBlock(c, ns1Slider, attenLabelArea, cleanMeter);
    }

    auto c = enhancePanel.reduced(R(16));
    c.removeFromTop(R(36));
    {
        auto left = c.removeFromLeft(R(150));
        qualityTitleArea = left.removeFromTop(R(24));
        left.removeFromBottom(R(8));
        qualitySlider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, R(84), R(22));
        faderBlock(left, qualitySlider, harmLabelArea, harmonicsMeter);
    }

    c.removeFromLeft(R(10));
    // The knob row takes 56% of the remaining height; below a 6 gap, the output knob and the meter
    // block share the rest.
    auto top = c.removeFromTop(c.getHeight() * 56 / 100);
    c.removeFromTop(R(6));

    // A knob under its title, as large as the cell allows with room for its value box.
    const auto knobCell =
        [&R](juce::Rectangle<int> k, juce::Rectangle<int>& title, juce::Slider& knob)
    {
        title = k.removeFromTop(R(24));
        // The diameter is the smaller of the width and the height left after 26 for the value box;
        // the bounds are d wide and d + 26 tall, centred in the cell.
        const int d = std::min(k.getHeight() - R(26), k.getWidth());
        knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, R(100), R(22));
        knob.setBounds(k.withSizeKeepingCentre(d, d + R(26)));
    };
    knobCell(top.removeFromLeft(top.getWidth() / 2), aggressionTitleArea, aggressionSlider);
    knobCell(top, levelerTitleArea, levelerSlider);
    // Output's cell is half the width but at most 128 scaled; the meters get what is left.
    knobCell(c.removeFromLeft(std::min(c.getWidth() / 2, R(128))), outputTitleArea, outputSlider);

    c.removeFromLeft(R(10));
    // The block is at most 120 tall and centred. Each of its three rows is a third of it, with the
    // caption in the top sixth of the block's height and an 11-tall meter under it: at z = 120,
    // rows of 40, captions of 20, meters of 11.
    auto block = c.withSizeKeepingCentre(c.getWidth(), std::min(c.getHeight(), R(120)));
    const int z = block.getHeight();
    cdvui::Meter* rowMeters[3] = {&reductionMeter, &inputMeter, &outputMeter};
    for (int i = 0; i < 3; ++i)
    {
        auto row = block.removeFromTop(z / 3);
        meterLabelAreas[static_cast<size_t>(i)] = row.removeFromTop(z / 6);
        rowMeters[i]->setBounds(row.getX(), row.getY(), row.getWidth(), R(11));
    }

    auto spatial = spatialPanel.reduced(R(16));
    spatial.removeFromTop(R(40));
    // Reverb gets half of what is left after the 12 gap, rounded down; delay takes the rest, so an
    // odd height favours delay.
    reverbSection = spatial.removeFromTop((spatial.getHeight() - R(12)) / 2);
    spatial.removeFromTop(R(12));
    delaySection = spatial;

    const auto section = [&R](juce::Rectangle<int> sectionArea, juce::ToggleButton& toggle,
                              juce::Rectangle<int>& info, juce::Slider& mix)
    {
        auto t = sectionArea.reduced(R(14));
        const auto r = t.removeFromTop(R(30));
        // The toggle is at most 220 wide at s = 1 in a 30-tall row; an 8 gap and a 40-tall area
        // for the read-out lines follow.
        toggle.setBounds(r.getX(), r.getY(), std::min(r.getWidth(), R(220)), r.getHeight());
        t.removeFromTop(R(8));
        info = t.removeFromTop(R(40));
        mix.setTextBoxStyle(juce::Slider::TextBoxRight, false, R(66), R(22));
        // The mix slider is centred in what remains, at most 44 tall, and nudged down by 6.
        mix.setBounds(t.withSizeKeepingCentre(t.getWidth(), std::min(t.getHeight(), R(44)))
                          .translated(0, R(6)));
    };
    section(reverbSection, reverbToggle, reverbInfoArea, reverbMixSlider);
    section(delaySection, delayToggle, delayInfoArea, delayMixSlider);
}

void CindervaleAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Every area drawn here was stored by resized; the scale is worked out again from contentArea
    // in the same way.
    const auto content = contentArea.toFloat();
    const float W = content.getWidth();
    const float H = content.getHeight();
    const float s = W / kReferenceWidth;
    const auto R = [s](float k) { return juce::roundToInt(k * s); };

    // The whole window, so any room beside the fitted interface is the panel's background.
    g.setGradientFill(juce::ColourGradient(cdvui::Col::menu, 0.0f, 0.0f, cdvui::Col::capDark, 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillAll();
    const float glowX = content.getCentreX(), glowY = content.getY();
    // A radial glow (the last argument true) from the content's top centre, faint cyan fading to
    // transparent over half the content height.
    g.setGradientFill(juce::ColourGradient(Col::cyan.withAlpha(static_cast<juce::uint8>(0x0d)),
                                           glowX, glowY, juce::Colour(0x00000000), glowX,
                                           glowY + H / 2.0f, true));
    g.fillRect(content);

    const auto header = headerArea.toFloat();
    const float hx = header.getX(), hy = header.getY();
    const float hw = header.getWidth(), hh = header.getHeight();

    g.setColour(Col::cyan.withAlpha(static_cast<juce::uint8>(0xe6)));
    g.setFont(uiFont(11.5f * s, true, 0.42f));
    g.drawText("BRAMBLEFORGE",
               juce::Rectangle<float>(hx, hy + 6.0f * s, hw, std::max(20.0f * s, 0.0f)),
               juce::Justification::centredLeft, true);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffffffff), hx, hy + 26.0f * s,
                                           cdvui::Col::titleBottom, hx, hy + 58.0f * s, false));
    g.setFont(uiFont(28.0f * s, true, 0.1f));
    g.drawText("CINDERVALE", juce::Rectangle<float>(hx, hy + 24.0f * s, 360.0f * s, 34.0f * s),
               juce::Justification::centredLeft, true);

    // A hairline along the bottom of the header, fading out to the right.
    juce::ColourGradient rule(Col::cyan, hx, 0.0f, juce::Colour(0x00000000), hx + 300.0f * s, 0.0f,
                              false);
    // Cyan to violet at the midpoint, then to transparent at 300*s.
    rule.addColour(0.5, Col::violet);
    g.setGradientFill(rule);
    g.fillRect(juce::Rectangle<float>(hx, hy + hh - 1.5f * s, 300.0f * s, 1.5f * s));

    g.setColour(cdvui::Col::textDim);
    g.setFont(uiFont(10.5f * s, true, 0.16f));
    // The captions sit just above the preset box and bypass toggle, one line tall and read from
    // their current bounds, so they follow the layout; drawFittedText may squeeze them to 0.7 of
    // their width.
    const int captionHeight = std::max(R(14), 0);
    for (const auto& [text, control] :
         {std::pair<const char*, juce::Component*>{"PRESET", &presetBox},
          std::pair<const char*, juce::Component*>{"MASTER", &bypassToggle}})
    {
        const auto b = control->getBounds();
        g.drawFittedText(text, b.getX(), b.getY() - captionHeight - 1, b.getWidth(), captionHeight,
                         juce::Justification::centred, 1, 0.7f);
    }

    drawPanel(g, cleanPanel, "CLEAN & CLARITY", Col::cyan, s);
    drawPanel(g, enhancePanel, "ENHANCE & LEVEL", Col::violet, s);
    drawPanel(g, spatialPanel, "SPATIAL & TIME FX", Col::green, s);

    g.setFont(uiFont(10.5f * s, true, 0.16f));
    // A control's heading is its parameter's name.
    const auto title = [](cdv::Parameter p)
    { return juce::String(cdv::parameterInfo(p).name).toUpperCase(); };
    // Title areas from resized, each paired with its text and colour: parameter titles come from
    // the table's names in capitals, and the meter captions are fixed.
    const struct
    {
        juce::String text;
        juce::Rectangle<int> area;
        juce::Colour colour;
    } headings[] = {
        {title(cdv::Parameter::ns1), ns1TitleArea, cdvui::Col::text},
        {"ATTEN", attenLabelArea, cdvui::Col::textDim},
        {title(cdv::Parameter::quality), qualityTitleArea, cdvui::Col::text},
        {"HARM", harmLabelArea, cdvui::Col::textDim},
        {title(cdv::Parameter::aggression), aggressionTitleArea, cdvui::Col::text},
        {title(cdv::Parameter::leveler), levelerTitleArea, cdvui::Col::text},
        {title(cdv::Parameter::output), outputTitleArea, cdvui::Col::text},
    };
    for (const auto& heading : headings)
    {
        g.setColour(heading.colour);
        g.drawFittedText(heading.text, heading.area, juce::Justification::centred, 1, 0.7f);
    }

    g.setColour(cdvui::Col::textDim);
    g.setFont(uiFont(10.0f * s, true, 0.16f));
    // Same order as rowMeters in resized: reduction, input, output.
    const char* meterCaptions[3] = {"GAIN REDUCTION", "INPUT RMS", "OUTPUT RMS"};
    for (size_t i = 0; i < meterLabelAreas.size(); ++i)
        g.drawText(meterCaptions[i], meterLabelAreas[i].toFloat(), juce::Justification::bottomLeft,
                   true);

    const float rawPreset = processorRef.apvts.getRawParameterValue(cdv::ids::preset)->load();
    // Read on every paint, so the read-outs follow the current preset; timerCallback repaints the
    // spatial panel when the preset changes.
    const auto readout = cdvui::voicingReadout(static_cast<int>(rawPreset));

    drawSectionFrame(g, reverbSection, s);
    drawSectionFrame(g, delaySection, s);

    g.setFont(uiFont(12.0f * s, false, 0.02f));
    g.setColour(cdvui::Col::textDim);
    drawInfoLines(g, reverbInfoArea, readout.reverbLine1, readout.reverbLine2);
    drawInfoLines(g, delayInfoArea, readout.delayLine1, readout.delayLine2);

    g.setColour(cdvui::Col::textDim.withAlpha(static_cast<juce::uint8>(0xcc)));
    g.setFont(uiFont(10.0f * s, true, 0.2f));
    const int footer = std::min(contentArea.getHeight(), R(30));
    // Built with fromUTF8 so the separator's non-ASCII bytes are read as UTF-8.
    const juce::String dot = juce::String::fromUTF8("  \xc2\xb7  ");
    g.drawText("ZERO LATENCY" + dot + "MONO / STEREO" + dot + cdvui::kNativeTarget + dot + "v1.0",
               juce::Rectangle<int>(contentArea.getX(), contentArea.getBottom() - footer,
                                    contentArea.getWidth(), footer)
                   .toFloat(),
               juce::Justification::centred, true);
}

void CindervaleAudioProcessorEditor::timerCallback()
{
    auto& apvts = processorRef.apvts;
    // One snapshot is read per tick and feeds all five meters.
    const auto meters = processorRef.meterSnapshot.load();

    // Fast attack, slow release; each target maps its field onto the meter's 0..1.
    const auto follow = [](float& smoothed, float target, float attack, float release)
    { smoothed += (target > smoothed ? attack : release) * (target - smoothed); };
    auto& m = smoothedMeters;
    // Scalings onto 0..1: 20 dB of clean reduction gives 0.5 and 9 dB of gain reduction gives 0.5,
    // while levels map -60 dB to 0 and 0 dB to 1, so -12 dB gives 0.8.
    follow(m.clean, meters.cleanReductionDb / 40.0f, 0.55f, 0.1f);
    follow(m.reduction, meters.gainReductionDb / 18.0f, 0.55f, 0.1f);
    follow(m.harmonics, meters.harmonicsLevel, 0.45f, 0.08f);
    follow(m.input, (meters.inputLevelDb + 60.0f) / 60.0f, 0.5f, 0.1f);
    follow(m.output, (meters.outputLevelDb + 60.0f) / 60.0f, 0.5f, 0.1f);

    cleanMeter.pushLevel(m.clean);
    reductionMeter.pushLevel(m.reduction);
    harmonicsMeter.pushLevel(m.harmonics);
    inputMeter.pushLevel(m.input);
    outputMeter.pushLevel(m.output);

    // A preset chosen anywhere (box, host, automation) re-targets an armed AUTO and
    // refreshes the voicing read-outs.
    const float rawPreset = apvts.getRawParameterValue(cdv::ids::preset)->load();
    const int preset = static_cast<int>(rawPreset);
    // An integer compare, so only a change in the truncated preset counts.
    if (preset != lastPreset)
    {
        lastPreset = preset;
        if (autoArmed)
        {
            autoTarget = cdv::autoNs1Percent(preset);
            setParameterAsGesture(apvts.getParameter(cdv::ids::ns1), autoTarget);
        }
        updateAutoButton();
        // Only the spatial panel holds the voicing read-outs; intersecting it with the window
        // skips the repaint when the panel is empty or lies outside.
        const auto dirty = spatialPanel.getIntersection(getLocalBounds());
        if (!dirty.isEmpty())
            repaint(dirty);
    }

    // Moving NS1 away from the AUTO amount hands control back to the user.
    if (autoArmed)
    {
        const float ns1 = apvts.getRawParameterValue(cdv::ids::ns1)->load();
        // Drifting more than 0.6 percentage points from the target disarms: with a target of 40,
        // NS1 at 40.5 stays armed and 41 disarms.
        if (std::abs(ns1 - autoTarget) > 0.6f)
        {
            autoArmed = false;
            updateAutoButton();
        }
    }

    repaintFallback.tick();
}
