#pragma once

#include "SettingLabel.h"

#include "LevelTrace.h"
#include "RenderAnalysis.h"
#include "SpectrumAverage.h"
#include "editor/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Drawing pieces shared by the renderer's pictures (the single-render plot and the comparison
// sheet), so that both wear the same look.
namespace cdvrender::plot
{

// The plots wear the editor's text and accent colours, so a meter and its trace match.
// The plots' names for the shared colour set.
namespace colour
{
inline const juce::Colour background = cdvui::Col::plotBackground;
inline const juce::Colour backgroundGlow = cdvui::Col::plotGlow;
inline const juce::Colour panelTop = cdvui::Col::plotPanelTop;
inline const juce::Colour panelBottom = cdvui::Col::plotPanelBottom;
inline const juce::Colour outline = cdvui::Col::outline;
inline const juce::Colour gridMajor = cdvui::Col::gridMajor;
inline const juce::Colour gridMinor = cdvui::Col::gridMinor;
inline const juce::Colour text = cdvui::Col::text;
inline const juce::Colour textDim = cdvui::Col::textDim;
inline const juce::Colour input = cdvui::Col::input;
inline const juce::Colour output = cdvui::Col::green;
inline const juce::Colour cleanup = cdvui::Col::cyan;
inline const juce::Colour reduction = cdvui::Col::violet;
inline const juce::Colour harmonics = cdvui::Col::harmonics;
inline const juce::Colour bypass = cdvui::Col::amber;
} // namespace colour

juce::Font font(float size, bool bold = false, float tracking = 0.0f);

// A value with a fixed number of decimals, never "-0.0".
juce::String fixed(float value, int decimals);
juce::String utf8(const std::string& text);
// Levels at or below this are silence (a level trace's floor is -180 dB).
constexpr float kSilenceDb = -179.0f;

// A level in dB with one decimal, "-inf" for silence.
juce::String dbText(float db);

// The whole picture's dark background with a soft glow near the top.
void fillBackground(juce::Graphics& g, juce::Rectangle<float> bounds);

void drawPanel(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
               const juce::String& unit = {});

// The title of a strip inside a panel, on the line just above the strip.
void drawSubTitle(juce::Graphics& g, const juce::String& title, juce::Rectangle<float> strip,
                  float width);

// Legend entries drawn right-aligned on a panel's title line.
void drawLegend(juce::Graphics& g, juce::Rectangle<float> line,
                const std::vector<std::pair<juce::String, juce::Colour>>& entries);

// A small panel with one figure large: caption above, unit beside, detail below.
void drawFigureCard(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption,
                    const juce::String& value, const juce::String& unit, const juce::String& detail,
                    juce::Colour accent);

// The brand line, the title and the subtitle of a picture, stacked from the top of the area.
void drawTitleBlock(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& brand,
                    const juce::String& title, const juce::String& subtitle);

// Settings as small chips in the editor's colours, right-aligned in two rows starting at top.
void drawSettingChips(juce::Graphics& g, float right, float top,
                      const std::vector<SettingLabel>& settings);

// A value axis in dB, mapped top to bottom.
struct Scale
{
    float top;
    float bottom;
    juce::Rectangle<float> area;

    float y(float db) const
    {
        const float t = (top - std::clamp(db, bottom, top)) / (top - bottom);
        return area.getY() + t * area.getHeight();
    }
};

// Horizontal lines every `step` dB with their labels to the left of the area.
void drawValueGrid(juce::Graphics& g, const Scale& scale, float step, bool signedLabels = false);

// Vertical lines at the steps a listener counts in, and their labels on the line at y.
void drawTimeGrid(juce::Graphics& g, juce::Rectangle<float> area, double seconds);
void drawTimeLabels(juce::Graphics& g, juce::Rectangle<float> area, double seconds, float y);

// Level of a trace per pixel column.
struct Curve
{
    std::vector<float> rms;
    std::vector<float> peak;
};

// The first usedColumns of `columns` equal slices of the trace.
Curve columnsOf(const LevelTrace& trace, int columns, int usedColumns);

// A line through the values at the x positions xOf(i).
template <typename XOf>
juce::Path pathThrough(const std::vector<float>& values, const Scale& scale, XOf xOf)
{
    juce::Path p;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float x = xOf(i);
        const float y = scale.y(values[i]);
        if (i == 0)
            p.startNewSubPath(x, y);
        else
            p.lineTo(x, y);
    }
    return p;
}

// A line through the values at the centres of columns dx wide, starting at x0.
juce::Path linePath(const std::vector<float>& values, const Scale& scale, float x0, float dx);

// The band between a signal's RMS and its peak, its peak as a hairline and its RMS as a line.
void drawLevelCurve(juce::Graphics& g, const Curve& curve, const Scale& scale, float x0, float dx,
                    juce::Colour c, float bandAlpha, float rmsWidth);

// What the clean-up and the leveler took away, per pixel column.
struct ReductionColumns
{
    std::vector<float> clean;
    std::vector<float> leveler;
};

// Per column the deepest reading of the blocks that start in it, or else the reading of the
// block that covers it.
ReductionColumns reductionColumns(const std::vector<MeterReading>& meters, double seconds,
                                  int columns);

// The smallest of a few ranges that holds the deepest reduction.
float reductionRange(float deepestDb);

// A reduction hanging from the top of the strip, outlined where something was taken away.
void drawHangingReduction(juce::Graphics& g, const std::vector<float>& values, const Scale& scale,
                          float dx, juce::Colour c);

// Power averaged over about a sixth of an octave around each display frequency. The spectrum
// must be finished.
std::vector<float> smoothedSpectrum(const SpectrumAverage& spectrum,
                                    const std::vector<double>& frequencies);

// A logarithmic frequency axis from 20 Hz to 20 kHz (or the Nyquist frequency, if lower).
struct FrequencyAxis
{
    double lowest;
    double highest;
    juce::Rectangle<float> area;

    float x(double f) const
    {
        return area.getX() + static_cast<float>(std::log(f / lowest) / std::log(highest / lowest)) *
                                 area.getWidth();
    }
};

// The frequencies the curves are drawn at: one every two pixels, evenly spaced in log.
std::vector<double> displayFrequencies(const FrequencyAxis& axis);

// The 1-2-5 lines of each decade (the others faint) across `area`, which shares the axis's
// horizontal extent.
void drawFrequencyLines(juce::Graphics& g, const FrequencyAxis& axis, juce::Rectangle<float> area);
// The 1-2-5 frequencies' labels on the line at y.
void drawFrequencyLabels(juce::Graphics& g, const FrequencyAxis& axis, float y,
                         float fontSize = 12.0f);

juce::Path frequencyPath(const std::vector<float>& values, const std::vector<double>& frequencies,
                         const FrequencyAxis& axis, const Scale& scale);

// A curve's area down to the bottom of its plot, fading downwards.
void fillBelow(juce::Graphics& g, const juce::Path& line, const FrequencyAxis& axis,
               const Scale& scale, juce::Colour c, float alpha);

// A change in dB over frequency, filled towards 0 dB and outlined; clipped to the scale's area.
void drawChangeCurve(juce::Graphics& g, const std::vector<float>& delta,
                     const std::vector<double>& frequencies, const FrequencyAxis& axis,
                     const Scale& change, float lineWidth);

} // namespace cdvrender::plot
