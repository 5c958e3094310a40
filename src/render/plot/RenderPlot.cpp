/*
 * Paints one fixed-size picture of a single render into a JUCE image, and can turn that image into
 * PNG bytes. drawRenderPlot fills the canvas from the top down: a header with the title, an
 * optional bypass badge and the setting chips, then a row of five figure cards, then the level
 * panel, with the 360-pixel spectrum panel pinned to the bottom. The level panel computes one
 * LevelsLayout that the level curves, the shaded tail and the reduction strip all read, so their
 * pixel columns line up in time. Each plot narrows the clip region between saveState and
 * restoreState, which keeps its curves inside its own area.
 */
#include "RenderPlot.h"

#include "PlotDrawing.h"

#include <algorithm>
#include <cmath>

namespace cdvrender
{
namespace
{

using namespace plot;

// Where the level panel draws: the level plot above, the reduction strip below, and the pixel
// columns both share along the time axis.
struct LevelsLayout
{
    juce::Rectangle<float> plot;
    juce::Rectangle<float> strip;
    // Output length in seconds, floored at 1 ms so the time axis never has zero span.
    double seconds;
    // One column per pixel of plot width, but never more than the output has analysis windows, and
    // never fewer than one.
    int columns;
    // Width of one column in pixels, so the columns always fill the plot exactly.
    float dx;
    double inputShare; // the part of the time axis the input covers; the rest is the tail
    // Leading columns that the input curve covers; its remaining columns are left undrawn.
    int inputColumns;
};

// Worked numbers for a 1528-pixel panel: trimming 18 px on each side and 50 px on the left leaves
// a 1442-pixel plot. With 3000 output windows, columns = 1442 and dx = 1. If the input is 9 s of a
// 10 s output, inputShare = 0.9 and inputColumns = ceil(1297.8) = 1298.
LevelsLayout levelsLayout(juce::Rectangle<float> panel, const RenderAnalysis& analysis)
{
    LevelsLayout layout;
    // drawSpectra uses the same insets, so both panels' plots start at the same x.
    auto inner = panel.reduced(18.0f, 0.0f).withTrimmedTop(48.0f).withTrimmedBottom(34.0f);
    inner.removeFromLeft(50.0f);
    // The strip takes the bottom 84 px, a 30 px gap sits above it, and the plot gets whatever
    // height remains.
    layout.strip = inner.removeFromBottom(84.0f);
    inner.removeFromBottom(30.0f);
    layout.plot = inner;

    layout.seconds =
        std::max(1e-3, static_cast<double>(analysis.outputSamples) / analysis.sampleRate);
    layout.columns =
        std::max(1, std::min(static_cast<int>(inner.getWidth()), analysis.output.numWindows()));
    layout.dx = inner.getWidth() / static_cast<float>(layout.columns);
    // Output samples are floored at 1 so an empty render cannot divide by zero. An output shorter
    // than the input gives a share above 1, which the clamp below limits to all columns.
    layout.inputShare = static_cast<double>(analysis.inputSamples) /
                        static_cast<double>(std::max<std::int64_t>(1, analysis.outputSamples));
    layout.inputColumns = std::clamp(
        static_cast<int>(std::ceil(layout.inputShare * layout.columns)), 0, layout.columns);
    return layout;
}

// The tail, past the end of the input, is shaded.
void drawTail(juce::Graphics& g, const LevelsLayout& layout)
{
    const auto& inner = layout.plot;
    const auto& strip = layout.strip;
    const float inputEnd = inner.getX() + static_cast<float>(layout.inputShare) * inner.getWidth();
    g.setColour(juce::Colours::white.withAlpha(0.025f));
    g.fillRect(juce::Rectangle<float>(inputEnd, inner.getY(), inner.getRight() - inputEnd,
                                      inner.getHeight()));
    g.fillRect(juce::Rectangle<float>(inputEnd, strip.getY(), strip.getRight() - inputEnd,
                                      strip.getHeight()));
    const float dashes[] = {4.0f, 4.0f};
    g.setColour(colour::textDim.withAlpha(0.7f));
    g.drawDashedLine(juce::Line<float>(inputEnd, inner.getY(), inputEnd, inner.getBottom()), dashes,
                     2, 1.0f);
    g.setFont(font(12.0f));
    g.drawText("tail", juce::Rectangle<float>(inputEnd + 6.0f, inner.getY() + 2.0f, 60.0f, 16.0f),
               juce::Justification::centredLeft);
}

// The reduction strip's scale: the smallest of a few ranges that holds the deepest reading.
Scale reductionScale(const std::vector<MeterReading>& meters, juce::Rectangle<float> strip)
{
    // Starting at 0 means that with no meters the range is whatever reductionRange gives for 0 dB.
    // Clean-up and gain reduction compete for one shared depth.
    float deepest = 0.0f;
    for (const auto& m : meters)
        deepest = std::max({deepest, m.cleanReductionDb, m.gainReductionDb});
    // Top is 0 and bottom is negative, so deeper reductions hang further down from the strip's top
    // edge.
    return {0.0f, -reductionRange(deepest), strip};
}

// What the clean-up and the leveler took away, hanging from the top of the strip.
void drawReductionStrip(juce::Graphics& g, const LevelsLayout& layout,
                        const RenderAnalysis& analysis)
{
    const auto& strip = layout.strip;
    drawSubTitle(g, "REDUCTION", strip, 120.0f);
    drawLegend(
        g, juce::Rectangle<float>(strip.getX(), strip.getY() - 22.0f, strip.getWidth(), 16.0f),
        {{"clean-up (NS1)", colour::cleanup}, {"leveler and compressor", colour::reduction}});

    const Scale scale = reductionScale(analysis.meters, strip);
    // The grid step is half the strip's depth.
    drawValueGrid(g, scale, -scale.bottom / 2.0f);

    // Meter readings are binned into the same column count and time span as the level curves, so
    // the reductions line up under them.
    const auto columns = reductionColumns(analysis.meters, layout.seconds, layout.columns);
    g.saveState();
    g.reduceClipRegion(strip.toNearestInt());
    // Clean-up is painted first, so the leveler's reduction lies over it.
    drawHangingReduction(g, columns.clean, scale, layout.dx, colour::cleanup);
    drawHangingReduction(g, columns.leveler, scale, layout.dx, colour::reduction);
    g.restoreState();
}

void drawLevels(juce::Graphics& g, juce::Rectangle<float> panel, const RenderAnalysis& analysis)
{
    drawPanel(g, panel, "LEVEL OVER TIME", "dBFS; band from RMS up to peak, 10 ms windows");
    drawLegend(g, panel.reduced(18.0f, 12.0f).removeFromTop(16.0f),
               {{"input", colour::input}, {"output", colour::output}});

    const LevelsLayout layout = levelsLayout(panel, analysis);
    // The level plot always spans 0 to -96 dBFS, whatever the signal.
    const Scale levels{0.0f, -96.0f, layout.plot};
    drawTimeGrid(g, layout.plot, layout.seconds);
    // The time grid runs through both the plot and the strip, but time labels appear only under
    // the strip.
    drawTimeGrid(g, layout.strip, layout.seconds);
    drawValueGrid(g, levels, 12.0f);
    drawTimeLabels(g, layout.strip, layout.seconds, layout.strip.getBottom() + 8.0f);

    if (analysis.outputSamples > analysis.inputSamples)
        drawTail(g, layout);

    g.saveState();
    g.reduceClipRegion(layout.plot.toNearestInt());
    // The input keeps the output's column width but is cut off at inputColumns, so its curve ends
    // where the input ends.
    drawLevelCurve(g, columnsOf(analysis.input, layout.columns, layout.inputColumns), levels,
                   layout.plot.getX(), layout.dx, colour::input, 0.16f, 1.5f);
    // The output is drawn after the input, with a stronger fill and a thicker line, so it sits on
    // top.
    drawLevelCurve(g, columnsOf(analysis.output, layout.columns, layout.columns), levels,
                   layout.plot.getX(), layout.dx, colour::output, 0.20f, 2.0f);
    g.restoreState();

    drawReductionStrip(g, layout, analysis);
}

// 80 dB under the loudest band, rounded up to 10 dB with a little room above.
Scale spectrumScale(const std::vector<float>& in, const std::vector<float>& out,
                    juce::Rectangle<float> area)
{
    float loudest = -200.0f;
    for (size_t i = 0; i < in.size(); ++i)
        loudest = std::max({loudest, in[i], out[i]});
    // The top is the loudest band plus 2 dB, rounded up to 10 dB and never below -60. Loudest -23
    // gives ceil(-2.1) = -2, so the scale runs from -20 down to -100. in and out are read index by
    // index; both are smoothed onto the same frequency list.
    const float top = std::max(-60.0f, 10.0f * std::ceil((loudest + 2.0f) / 10.0f));
    return {top, top - 80.0f, area};
}

// +-12 dB, or +-24 dB when the output moves further from the input than that.
Scale changeScale(const std::vector<float>& in, const std::vector<float>& out,
                  juce::Rectangle<float> area)
{
    float widest = 0.0f;
    for (size_t i = 0; i < in.size(); ++i)
        widest = std::max(widest, std::fabs(out[i] - in[i]));
    // For example, a widest difference of 13 dB selects ±24 dB, while 11 dB stays at ±12 dB.
    const float range = widest > 12.0f ? 24.0f : 12.0f;
    return {range, -range, area};
}

// Frequency grid over both plots, labelled under the lower one.
void drawFrequencyGrid(juce::Graphics& g, const FrequencyAxis& axis,
                       juce::Rectangle<float> difference)
{
    // The vertical frequency lines are drawn in both plots, so their bands line up.
    drawFrequencyLines(g, axis, axis.area);
    drawFrequencyLines(g, axis, difference);
    drawFrequencyLabels(g, axis, difference.getBottom() + 8.0f);
}

void drawSpectrumCurves(juce::Graphics& g, const std::vector<float>& in,
                        const std::vector<float>& out, const std::vector<double>& frequencies,
                        const FrequencyAxis& axis, const Scale& scale)
{
    const auto inPath = frequencyPath(in, frequencies, axis, scale);
    const auto outPath = frequencyPath(out, frequencies, axis, scale);
    g.saveState();
    g.reduceClipRegion(axis.area.toNearestInt());
    // Both fills are drawn before either stroke, so no fill covers a line.
    fillBelow(g, inPath, axis, scale, colour::input, 0.16f);
    fillBelow(g, outPath, axis, scale, colour::output, 0.22f);
    g.setColour(colour::input);
    g.strokePath(inPath, juce::PathStrokeType(1.5f));
    g.setColour(colour::output);
    g.strokePath(outPath, juce::PathStrokeType(2.0f));
    g.restoreState();
}

// The tone change: output over input, positive where the output is louder.
void drawToneChange(juce::Graphics& g, const std::vector<float>& in, const std::vector<float>& out,
                    const std::vector<double>& frequencies, const FrequencyAxis& axis,
                    const Scale& change)
{
    const auto& difference = change.area;
    drawSubTitle(g, "OUTPUT MINUS INPUT", difference, 240.0f);
    drawValueGrid(g, change, change.top, true);
    // delta has one entry per display frequency; positive means the output is louder there.
    std::vector<float> delta(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        delta[i] = out[i] - in[i];
    drawChangeCurve(g, delta, frequencies, axis, change, 1.6f);
}

void drawSpectra(juce::Graphics& g, juce::Rectangle<float> panel, const RenderAnalysis& analysis)
{
    drawPanel(g, panel, "AVERAGE SPECTRUM",
              "dB per band (a full-scale sine reads 0) over frequency in Hz");
    drawLegend(g, panel.reduced(18.0f, 12.0f).removeFromTop(16.0f),
               {{"input", colour::input}, {"output", colour::output}});

    // These insets match levelsLayout, so the two panels align horizontally; the difference plot
    // gets the bottom 72 px.
    auto inner = panel.reduced(18.0f, 0.0f).withTrimmedTop(48.0f).withTrimmedBottom(34.0f);
    inner.removeFromLeft(50.0f);
    const auto difference = inner.removeFromBottom(72.0f);
    inner.removeFromBottom(30.0f);
    // The upper end is Nyquist capped at 20 kHz; a 16 kHz rate gives an 8 kHz axis.
    const FrequencyAxis axis{20.0, std::min(20000.0, analysis.sampleRate * 0.5), inner};

    const auto frequencies = displayFrequencies(axis);
    const auto in = smoothedSpectrum(analysis.inputSpectrum, frequencies);
    const auto out = smoothedSpectrum(analysis.outputSpectrum, frequencies);
    // Both spectra must be smoothed before the scale is chosen, because it is taken from their
    // loudest smoothed band.
    const Scale scale = spectrumScale(in, out, inner);

    drawFrequencyGrid(g, axis, difference);
    drawValueGrid(g, scale, 20.0f);
    drawSpectrumCurves(g, in, out, frequencies, axis, scale);
    drawToneChange(g, in, out, frequencies, axis, changeScale(in, out, difference));
}

void drawHeader(juce::Graphics& g, juce::Rectangle<float> area, const PlotCaption& caption)
{
    const auto title = utf8(caption.title);
    drawTitleBlock(g, area, juce::String::fromUTF8("CINDERVALE  \xc2\xb7  OFFLINE RENDER"), title,
                   utf8(caption.subtitle));
    if (caption.bypassed)
    {
        // The badge starts 16 px after the title's width, measured in a 34-point bold font.
        const float x =
            area.getX() + static_cast<float>(font(34.0f, true).getStringWidth(title)) + 16.0f;
        const juce::Rectangle<float> badge(x, area.getY() + 32.0f, 96.0f, 24.0f);
        g.setColour(colour::bypass.withAlpha(0.15f));
        g.fillRoundedRectangle(badge, 12.0f);
        g.setColour(colour::bypass);
        g.drawRoundedRectangle(badge.reduced(0.5f), 12.0f, 1.0f);
        g.setFont(font(12.0f, true, 0.14f));
        g.drawText("BYPASSED", badge, juce::Justification::centred);
    }
    drawSettingChips(g, area.getRight(), area.getY() + 18.0f, caption.settings);
}

} // namespace

juce::Image drawRenderPlot(const RenderAnalysis& analysis, const PlotCaption& caption)
{
    // The final argument clears the image before any drawing.
    juce::Image image(juce::Image::ARGB, kPlotWidth, kPlotHeight, true);
    juce::Graphics g(image);
    const auto bounds = image.getBounds().toFloat();

    fillBackground(g, bounds);

    // Each removeFromTop below consumes area in order, so the header, the cards and the panels
    // stack without overlapping.
    auto area = bounds.reduced(36.0f, 28.0f);
    drawHeader(g, area.removeFromTop(92.0f), caption);
    area.removeFromTop(16.0f);

    const auto f = analysis.figures();
    auto cards = area.removeFromTop(96.0f);
    const float gap = 14.0f;
    // Five cards and four gaps share the width; at 1528 px each card is (1528 - 56) / 5 = 294.4
    // px.
    const float cardWidth = (cards.getWidth() - 4.0f * gap) / 5.0f;
    // Each call takes the next card from the left and skips a gap, so the call order sets the
    // cards' left-to-right order.
    auto nextCard = [&]
    {
        auto c = cards.removeFromLeft(cardWidth);
        cards.removeFromLeft(gap);
        return c;
    };
    drawFigureCard(g, nextCard(), "INPUT", dbText(f.inputRmsDb), "dBFS RMS",
                   "peak " + dbText(f.inputPeakDb) + " dBFS", colour::input);
    drawFigureCard(g, nextCard(), "OUTPUT", dbText(f.outputRmsDb), "dBFS RMS",
                   "peak " + dbText(f.outputPeakDb) + " dBFS", colour::output);
    drawFigureCard(g, nextCard(), "CLEAN-UP", fixed(f.cleanupAvgDb, 1), "dB average",
                   "max " + fixed(f.cleanupMaxDb, 1) + " dB removed", colour::cleanup);
    drawFigureCard(g, nextCard(), "GAIN REDUCTION", fixed(f.gainReductionAvgDb, 1), "dB average",
                   "max " + fixed(f.gainReductionMaxDb, 1) + " dB", colour::reduction);
    // Harmonics figures are fractions, scaled here to percent.
    drawFigureCard(g, nextCard(), "HARMONICS", fixed(f.harmonicsAvg * 100.0f, 0), "% average",
                   "max " + fixed(f.harmonicsMax * 100.0f, 0) + " %", colour::harmonics);

    area.removeFromTop(16.0f);
    // The spectrum panel is reserved before the level panel, so the level panel receives the
    // remaining height: 1100 - 56 - 92 - 16 - 96 - 16 - 360 - 16 = 448 px.
    const auto bottom = area.removeFromBottom(360.0f);
    area.removeFromBottom(16.0f);
    drawLevels(g, area, analysis);
    drawSpectra(g, bottom, analysis);
    return image;
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock block;
    // The stream writes into block rather than appending to it.
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    // Flushing before returning makes sure every encoded byte has reached block.
    stream.flush();
    return block;
}

} // namespace cdvrender
