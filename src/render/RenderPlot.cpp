/*
 * Paints the summary image of a render from a RenderAnalysis and a caption. The image holds a
 * header with the title and setting chips, five figure cards, a level-over-time panel with a
 * reduction strip beneath it, and an average-spectrum panel with the output-minus-input curve
 * beneath it. drawRenderPlot carves the fixed-size image from top to bottom and hands each part
 * its rectangle. The parts share helpers that map dB to y through a Scale and time or a
 * FrequencyAxis to x, draw grids and build paths. encodePng turns the finished image into PNG
 * bytes.
 */
#include "RenderPlot.h"

#include "editor/LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace cdvrender
{
namespace
{

// The plots wear the editor's text and accent colours, so a meter and its trace match.
namespace colour
{
// The colours given here as literal ARGB values live in an unnamed namespace and are used only by
// this plot.
const juce::Colour background{0xff0c0e11};
const juce::Colour backgroundGlow{0xff151922};
const juce::Colour panelTop{0xff1a1d23};
const juce::Colour panelBottom{0xff121418};
const juce::Colour outline{0xff2e323a};
const juce::Colour gridMajor{0xff2a2e36};
const juce::Colour gridMinor{0xff1c1f25};
const juce::Colour text = cdvui::Col::text;
const juce::Colour textDim = cdvui::Col::textDim;
const juce::Colour input{0xff9aa6ba};
const juce::Colour output = cdvui::Col::green;
const juce::Colour cleanup = cdvui::Col::cyan;
const juce::Colour reduction = cdvui::Col::violet;
const juce::Colour harmonics{0xffd58cff};
const juce::Colour bypass = cdvui::Col::amber;
} // namespace colour

// Tracking is applied only when non-zero, so callers that leave it out get the font's default
// spacing.
juce::Font font(float size, bool bold = false, float tracking = 0.0f)
{
    juce::Font f(size, bold ? juce::Font::bold : juce::Font::plain);
    if (tracking != 0.0f)
        f.setExtraKerningFactor(tracking);
    return f;
}

juce::String fixed(float value, int decimals)
{
    // With zero decimals the value is rounded to the nearest whole number, so -2.6 gives -3.
    if (decimals == 0)
        return juce::String(juce::roundToInt(value));
    // Values that round to zero at the given precision are set to zero first: with one decimal,
    // -0.04 is under 0.05 and prints 0.0.
    if (std::fabs(value) < 0.5f * std::pow(10.0f, static_cast<float>(-decimals)))
        value = 0.0f; // no "-0.0"
    return juce::String(value, decimals);
}

juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

juce::String dbText(float db)
{
    // Anything at or below -179 dB prints as -inf, which covers the -180 dB floor the summary
    // figures start from.
    return db <= -179.0f ? juce::String("-inf") : fixed(db, 1);
}

void drawPanel(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
               const juce::String& unit = {})
{
    // Fills a rounded panel with a top-to-bottom gradient and strokes an outline inset by half a
    // pixel. An empty title skips the title line, which is how drawCard gets a bare panel.
    g.setGradientFill(juce::ColourGradient(colour::panelTop, area.getX(), area.getY(),
                                           colour::panelBottom, area.getX(), area.getBottom(),
                                           false));
    g.fillRoundedRectangle(area, 10.0f);
    g.setColour(colour::outline);
    g.drawRoundedRectangle(area.reduced(0.5f), 10.0f, 1.0f);
    if (title.isEmpty())
        return;
    // The title line is 16 pixels tall, 18 in from the sides and 12 from the top. drawLevels and
    // drawSpectra compute the same rectangle for their legends.
    auto line = area.reduced(18.0f, 12.0f).removeFromTop(16.0f);
    const auto titleFont = font(12.5f, true, 0.16f);
    g.setColour(colour::text.withAlpha(0.8f));
    g.setFont(titleFont);
    g.drawText(title, line, juce::Justification::centredLeft);
    if (unit.isNotEmpty())
    {
        g.setColour(colour::textDim);
        g.setFont(font(12.5f));
        // The unit starts 14 pixels past the measured width of the bold title, so it follows a
        // title of any length.
        g.drawText(
            unit, line.withTrimmedLeft(static_cast<float>(titleFont.getStringWidth(title)) + 14.0f),
            juce::Justification::centredLeft);
    }
}

// The title of a strip inside a panel, on the line just above the strip.
void drawSubTitle(juce::Graphics& g, const juce::String& title, juce::Rectangle<float> strip,
                  float width)
{
    g.setColour(colour::text.withAlpha(0.8f));
    g.setFont(font(12.0f, true, 0.14f));
    g.drawText(title, juce::Rectangle<float>(strip.getX(), strip.getY() - 22.0f, width, 16.0f),
               juce::Justification::centredLeft);
}

// Legend entries drawn right-aligned on a panel's title line.
void drawLegend(juce::Graphics& g, juce::Rectangle<float> line,
                const std::vector<std::pair<juce::String, juce::Colour>>& entries)
{
    const auto f = font(12.5f);
    g.setFont(f);
    // Entries are laid out leftwards from the right edge, last entry first, so the list still
    // reads left to right. Each entry takes its text width plus 10, a gap of 8, a 14-pixel swatch
    // and 22 more before the next.
    float right = line.getRight() - 4.0f;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        const float w = static_cast<float>(f.getStringWidth(it->first)) + 10.0f;
        g.setColour(colour::text.withAlpha(0.85f));
        g.drawText(it->first, juce::Rectangle<float>(right - w, line.getY(), w, line.getHeight()),
                   juce::Justification::centredRight);
        right -= w + 8.0f;
        g.setColour(it->second);
        g.fillRoundedRectangle(right - 14.0f, line.getCentreY() - 3.0f, 14.0f, 6.0f, 3.0f);
        right -= 14.0f + 22.0f;
    }
}

// A value axis in dB, mapped top to bottom.
struct Scale
{
    float top;
    float bottom;
    juce::Rectangle<float> area;

    float y(float db) const
    {
        // Values are clamped to the axis first, so values off the scale pin to its edge. With top
        // 0 and bottom -96 on a 192-pixel area, -24 gives t = 0.25, 48 pixels down, and -120 lands
        // on the bottom line.
        const float t = (top - std::clamp(db, bottom, top)) / (top - bottom);
        return area.getY() + t * area.getHeight();
    }
};

// Steps a listener counts in: fractions of a second, then seconds, then minutes.
double timeStep(double seconds)
{
    // Picks the smallest step that gives at most 12 intervals. For 45 s, 2 s gives 22.5 intervals
    // and 5 s gives 9, so the step is 5 s. Only beyond 21600 s does the step fall back to an hour.
    for (double step :
         {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0})
        if (seconds / step <= 12.0)
            return step;
    return 3600.0;
}

juce::String timeLabel(double seconds, double step, double total)
{
    // Totals of two minutes or more are labelled m:ss, each mark rounded to a whole second.
    // Shorter totals are labelled in seconds, with one decimal when the step is under a second, as
    // in 1.5 s.
    if (total >= 120.0)
    {
        const int s = static_cast<int>(std::lround(seconds));
        return juce::String(s / 60) + ":" + juce::String(s % 60).paddedLeft('0', 2);
    }
    return juce::String(seconds, step < 1.0 ? 1 : 0) + " s";
}

void drawValueGrid(juce::Graphics& g, const Scale& scale, float step, bool signedLabels = false)
{
    // Lines step down from the top while at or above the bottom, and the small allowance absorbs
    // float drift. The 0 dB line is drawn brighter. Labels sit right-aligned in the 50-pixel
    // margin, ending 8 pixels left of the area.
    for (float db = scale.top; db >= scale.bottom - 0.01f; db -= step)
    {
        const float y = scale.y(db);
        g.setColour(db == 0.0f ? colour::gridMajor.brighter(0.35f) : colour::gridMajor);
        g.drawHorizontalLine(static_cast<int>(std::lround(y)), scale.area.getX(),
                             scale.area.getRight());
        g.setColour(colour::textDim);
        g.setFont(font(12.0f));
        // With signedLabels, positive values get a leading + so the difference plot reads as gains
        // and cuts.
        const auto label = (signedLabels && db > 0.0f ? "+" : "") + fixed(db, 0);
        g.drawText(label, juce::Rectangle<float>(scale.area.getX() - 58.0f, y - 8.0f, 50.0f, 16.0f),
                   juce::Justification::centredRight);
    }
}

void drawTimeGrid(juce::Graphics& g, juce::Rectangle<float> area, double seconds)
{
    const double step = timeStep(seconds);
    // Starts one step in and stops short of the end, so no grid line doubles the plot's left or
    // right edge.
    for (double t = step; t < seconds - 1e-9; t += step)
    {
        const float x = area.getX() + static_cast<float>(t / seconds) * area.getWidth();
        g.setColour(colour::gridMinor);
        g.drawVerticalLine(static_cast<int>(std::lround(x)), area.getY(), area.getBottom());
    }
}

void drawTimeLabels(juce::Graphics& g, juce::Rectangle<float> area, double seconds, float y)
{
    const double step = timeStep(seconds);
    g.setColour(colour::textDim);
    g.setFont(font(12.0f));
    // Includes the total itself within 1e-9, so a 10 s render with 1 s steps is labelled 0 through
    // 10.
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const float x = area.getX() + static_cast<float>(t / seconds) * area.getWidth();
        g.drawText(timeLabel(t, step, seconds), juce::Rectangle<float>(x - 40.0f, y, 80.0f, 16.0f),
                   juce::Justification::centred);
    }
}

// Level of a trace per pixel column.
struct Curve
{
    std::vector<float> rms;
    std::vector<float> peak;
};

Curve columnsOf(const LevelTrace& trace, int columns, int usedColumns)
{
    // Shares the trace's windows evenly among the columns and takes each column's RMS and peak
    // over its windows. usedColumns can stop early, so the input curve ends where the input does.
    // Each column gets at least one window: with 500 windows over 1000 columns, column 3 gets
    // first 1 and last 2.
    Curve curve;
    const int windows = trace.numWindows();
    for (int i = 0; i < usedColumns; ++i)
    {
        const int first = static_cast<int>(static_cast<long long>(i) * windows / columns);
        const int last = std::max(
            first + 1, static_cast<int>(static_cast<long long>(i + 1) * windows / columns));
        curve.rms.push_back(trace.rmsDb(first, last));
        curve.peak.push_back(trace.peakDb(first, last));
    }
    return curve;
}

// A line through the values at the x positions xOf(i).
template <typename XOf>
juce::Path pathThrough(const std::vector<float>& values, const Scale& scale, XOf xOf)
{
    // The first value starts a subpath and the rest are joined with lines; an empty vector gives
    // an empty path.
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

juce::Path linePath(const std::vector<float>& values, const Scale& scale, float x0, float dx)
{
    // Places each value at the centre of its column: column i of width dx sits at x0 + (i + 0.5) *
    // dx.
    return pathThrough(values, scale,
                       [=](size_t i) { return x0 + (static_cast<float>(i) + 0.5f) * dx; });
}

// The band between a signal's RMS and its peak, its peak as a hairline and its RMS as a line.
void drawLevelCurve(juce::Graphics& g, const Curve& curve, const Scale& scale, float x0, float dx,
                    juce::Colour c, float bandAlpha, float rmsWidth)
{
    if (curve.rms.empty())
        return;
    // The band runs along the peaks from left to right and back along the RMS values from right to
    // left, closing into one polygon between them.
    juce::Path band = linePath(curve.peak, scale, x0, dx);
    for (size_t i = curve.rms.size(); i-- > 0;)
        band.lineTo(x0 + (static_cast<float>(i) + 0.5f) * dx, scale.y(curve.rms[i]));
    band.closeSubPath();
    g.setColour(c.withAlpha(bandAlpha));
    g.fillPath(band);
    g.setColour(c.withAlpha(0.55f));
    g.strokePath(linePath(curve.peak, scale, x0, dx), juce::PathStrokeType(1.0f));
    // Draws the band first, then the peak hairline at 55 % opacity, then the RMS line on top, so
    // the RMS line stays readable.
    g.setColour(c);
    g.strokePath(linePath(curve.rms, scale, x0, dx), juce::PathStrokeType(rmsWidth));
}

// Where the level panel draws: the level plot above, the reduction strip below, and the pixel
// columns both share along the time axis.
struct LevelsLayout
{
    juce::Rectangle<float> plot;
    juce::Rectangle<float> strip;
    double seconds;
    int columns;
    float dx;
    double inputShare; // the part of the time axis the input covers; the rest is the tail
    int inputColumns;
};

LevelsLayout levelsLayout(juce::Rectangle<float> panel, const RenderAnalysis& analysis)
{
    LevelsLayout layout;
    // Reserves 48 pixels at the top for the title, 34 at the bottom for time labels and 50 at the
    // left for dB labels. It then takes an 84-pixel strip from the bottom, with a 30-pixel gap
    // above it for the strip's title.
    auto inner = panel.reduced(18.0f, 0.0f).withTrimmedTop(48.0f).withTrimmedBottom(34.0f);
    inner.removeFromLeft(50.0f);
    layout.strip = inner.removeFromBottom(84.0f);
    inner.removeFromBottom(30.0f);
    layout.plot = inner;

    // The time axis spans the whole output, tail included, and is at least 1 ms, so the divisions
    // that follow never see zero.
    layout.seconds =
        std::max(1e-3, static_cast<double>(analysis.outputSamples) / analysis.sampleRate);
    // Columns match the plot's pixel width but never exceed the output trace's windows, and there
    // is at least one. For example, 600 windows on a 1200-pixel plot give 600 columns 2 pixels
    // wide.
    layout.columns =
        std::max(1, std::min(static_cast<int>(inner.getWidth()), analysis.output.numWindows()));
    layout.dx = inner.getWidth() / static_cast<float>(layout.columns);
    layout.inputShare = static_cast<double>(analysis.inputSamples) /
                        static_cast<double>(std::max<std::int64_t>(1, analysis.outputSamples));
    // Rounds up, so a column only partly covered by the input still shows input: a share of 0.8
    // over 600 columns gives 480, and a share of 0.8005 gives 481.
    layout.inputColumns = std::clamp(
        static_cast<int>(std::ceil(layout.inputShare * layout.columns)), 0, layout.columns);
    return layout;
}

// The tail, past the end of the input, is shaded.
void drawTail(juce::Graphics& g, const LevelsLayout& layout)
{
    const auto& inner = layout.plot;
    const auto& strip = layout.strip;
    // The tail starts at the input's exact share of the width, not at a column edge. Both the plot
    // and the strip are shaded, but only the plot gets the dashed line and the label.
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
    // Readings are positive dB taken away. A deepest reading of 9 dB picks 12, so the scale runs
    // from 0 to -12; anything deeper than 48 uses 60.
    float deepest = 0.0f;
    for (const auto& m : meters)
        deepest = std::max({deepest, m.cleanReductionDb, m.gainReductionDb});
    float range = 60.0f;
    for (float r : {6.0f, 12.0f, 24.0f, 48.0f})
        if (deepest <= r)
        {
            range = r;
            break;
        }
    return {0.0f, -range, strip};
}

// What the clean-up and the leveler took away, per pixel column.
struct ReductionColumns
{
    std::vector<float> clean;
    std::vector<float> leveler;
};

// Per column the deepest reading of the blocks that start in it, or else the reading of the
// block that covers it.
ReductionColumns reductionColumns(const std::vector<MeterReading>& meters, double seconds,
                                  int columns)
{
    // Relies on the readings being in time order. Each column starts from the last block that
    // begins at or before the column's start, then takes the maximum with any block that begins
    // inside the column. With blocks at 0, 0.01 and 0.02 s and a column from 0.005 to 0.015 s, the
    // column takes the larger of blocks 0 and 1. With no readings, every column stays at 0.
    ReductionColumns result{std::vector<float>(static_cast<size_t>(columns), 0.0f),
                            std::vector<float>(static_cast<size_t>(columns), 0.0f)};
    size_t reading = 0;
    for (int c = 0; c < columns && !meters.empty(); ++c)
    {
        const double start = seconds * c / columns;
        const double end = seconds * (c + 1) / columns;
        while (reading + 1 < meters.size() && meters[reading + 1].seconds <= start)
            ++reading;
        float cl = meters[reading].cleanReductionDb;
        float gr = meters[reading].gainReductionDb;
        for (size_t r = reading + 1; r < meters.size() && meters[r].seconds < end; ++r)
        {
            cl = std::max(cl, meters[r].cleanReductionDb);
            gr = std::max(gr, meters[r].gainReductionDb);
        }
        result.clean[static_cast<size_t>(c)] = cl;
        result.leveler[static_cast<size_t>(c)] = gr;
    }
    return result;
}

// A reduction hanging from the top of the strip, outlined where something was taken away.
void drawHangingReduction(juce::Graphics& g, const std::vector<float>& values, const Scale& scale,
                          float dx, juce::Colour c)
{
    // The fill runs from the strip's top-left through each column's depth to the top-right, so a
    // zero reading lies on the top line. Values are negated because the scale runs from 0 down to
    // minus the range.
    const auto& strip = scale.area;
    juce::Path area;
    juce::Path edge;
    area.startNewSubPath(strip.getX(), strip.getY());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float x = strip.getX() + (static_cast<float>(i) + 0.5f) * dx;
        const float y = scale.y(-values[i]);
        area.lineTo(x, y);
        // The outline covers only stretches above 0.05 dB. A subpath starts at the first active
        // column and runs one column past the last, so each stretch ends by rising back to the
        // top.
        const bool active = values[i] > 0.05f;
        const bool wasActive = i > 0 && values[i - 1] > 0.05f;
        if (active && !wasActive)
            edge.startNewSubPath(x, y);
        else if (active || wasActive)
            edge.lineTo(x, y);
    }
    area.lineTo(strip.getRight(), strip.getY());
    area.closeSubPath();
    g.setGradientFill(juce::ColourGradient(c.withAlpha(0.45f), 0.0f, strip.getY(),
                                           c.withAlpha(0.15f), 0.0f, strip.getBottom(), false));
    g.fillPath(area);
    g.setColour(c);
    g.strokePath(edge, juce::PathStrokeType(1.4f));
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

    // Grid lines fall at halves of the range, for example 0, -6 and -12 on a 12 dB scale.
    const Scale scale = reductionScale(analysis.meters, strip);
    drawValueGrid(g, scale, -scale.bottom / 2.0f);

    const auto columns = reductionColumns(analysis.meters, layout.seconds, layout.columns);
    // The clip keeps fills and strokes inside the strip, and restoreState brings back the full
    // clip. Clean-up is drawn first, so the leveler's fill lies over it.
    g.saveState();
    g.reduceClipRegion(strip.toNearestInt());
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
    // Levels use a fixed 0 to -96 dBFS scale with lines every 12 dB; anything quieter pins to the
    // bottom.
    const Scale levels{0.0f, -96.0f, layout.plot};
    drawTimeGrid(g, layout.plot, layout.seconds);
    drawTimeGrid(g, layout.strip, layout.seconds);
    drawValueGrid(g, levels, 12.0f);
    drawTimeLabels(g, layout.strip, layout.seconds, layout.strip.getBottom() + 8.0f);

    // The tail is shaded only when the output runs past the input.
    if (analysis.outputSamples > analysis.inputSamples)
        drawTail(g, layout);

    g.saveState();
    g.reduceClipRegion(layout.plot.toNearestInt());
    // The input curve uses the output's column count but stops at inputColumns, so both curves
    // share one time axis. The output is drawn second, on top.
    drawLevelCurve(g, columnsOf(analysis.input, layout.columns, layout.inputColumns), levels,
                   layout.plot.getX(), layout.dx, colour::input, 0.16f, 1.5f);
    drawLevelCurve(g, columnsOf(analysis.output, layout.columns, layout.columns), levels,
                   layout.plot.getX(), layout.dx, colour::output, 0.20f, 2.0f);
    g.restoreState();

    drawReductionStrip(g, layout, analysis);
}

// Power averaged over about a sixth of an octave around each display frequency, with
// Gaussian weights so that the curve stays smooth where bins are wider than that.
std::vector<float> smoothedSpectrum(const SpectrumAverage& spectrum,
                                    const std::vector<double>& frequencies)
{
    // Averages in power rather than dB, so a loud bin outweighs a quiet one. For example, -10 and
    // -30 dB average to about -13 dB, not -20.
    const auto& db = spectrum.levelsDb();
    std::vector<double> power(db.size());
    for (size_t b = 0; b < db.size(); ++b)
        power[b] = std::pow(10.0, db[b] / 10.0);
    const double binWidth = spectrum.binFrequency(1);
    std::vector<float> result;
    for (double f : frequencies)
    {
        // Sigma is 5 % of the frequency, but never under 0.6 bins, and bins within three sigma
        // take part, starting at bin 1 so the DC bin never counts. With 10 Hz bins, 1 kHz gives
        // sigma 50 Hz and bins 85 to 115. At 40 Hz, sigma is 6 Hz and the bins are 2 to 6.
        const double sigma = std::max(0.6 * binWidth, 0.05 * f);
        const int lo = std::max(1, static_cast<int>(std::floor((f - 3.0 * sigma) / binWidth)));
        const int hi = std::min(spectrum.numBins() - 1,
                                static_cast<int>(std::ceil((f + 3.0 * sigma) / binWidth)));
        double sum = 0.0;
        double weights = 0.0;
        for (int b = lo; b <= hi; ++b)
        {
            const double d = (spectrum.binFrequency(b) - f) / sigma;
            const double w = std::exp(-0.5 * d * d);
            sum += w * power[static_cast<size_t>(b)];
            weights += w;
        }
        // The floor on the weights and the 1e-20 keep the logarithm finite when no bin falls in
        // range or all the power is zero, which reads as -200 dB.
        result.push_back(
            static_cast<float>(10.0 * std::log10(sum / std::max(weights, 1e-12) + 1e-20)));
    }
    return result;
}

// A logarithmic frequency axis from 20 Hz to 20 kHz (or the Nyquist frequency, if lower).
struct FrequencyAxis
{
    double lowest;
    double highest;
    juce::Rectangle<float> area;

    float x(double f) const
    {
        // Maps log frequency linearly across the width: from 20 Hz to 20 kHz, about 632 Hz, the
        // geometric middle, lands halfway.
        return area.getX() + static_cast<float>(std::log(f / lowest) / std::log(highest / lowest)) *
                                 area.getWidth();
    }
};

// The frequencies the curves are drawn at: one every two pixels, evenly spaced in log.
std::vector<double> displayFrequencies(const FrequencyAxis& axis)
{
    std::vector<double> frequencies;
    // There is one point per two pixels plus the end point, so the last point falls exactly on the
    // highest frequency; a 900-pixel axis gets 451 frequencies.
    const int points = static_cast<int>(axis.area.getWidth() / 2.0f);
    for (int i = 0; i <= points; ++i)
        frequencies.push_back(
            axis.lowest * std::pow(axis.highest / axis.lowest, static_cast<double>(i) / points));
    return frequencies;
}

// 80 dB under the loudest band, rounded up to 10 dB with a little room above.
Scale spectrumScale(const std::vector<float>& in, const std::vector<float>& out,
                    juce::Rectangle<float> area)
{
    float loudest = -200.0f;
    // in and out have the same length because both are computed at the same frequencies.
    for (size_t i = 0; i < in.size(); ++i)
        loudest = std::max({loudest, in[i], out[i]});
    // The top is the loudest value plus 2 dB, rounded up to a multiple of 10 and never under -60.
    // A loudest value of -13 gives ceil(-1.1) * 10 = -10, so the scale runs from -10 to -90.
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
    // Any point more than 12 dB apart doubles the scale to ±24; larger differences then pin to its
    // edge.
    const float range = widest > 12.0f ? 24.0f : 12.0f;
    return {range, -range, area};
}

// Frequency grid over both plots: the 1-2-5 lines of each decade labelled, the others faint.
void drawFrequencyGrid(juce::Graphics& g, const FrequencyAxis& axis,
                       juce::Rectangle<float> difference)
{
    const auto& inner = axis.area;
    // Walks 10, 20 ... 90, then 100, 200 ... up to the decade not above the top, skipping marks
    // outside the axis. Multiples 1, 2 and 5 get brighter lines and labels under the difference
    // plot, written with k from 1000 up, so 2000 reads 2k.
    for (double decade = 10.0; decade <= axis.highest; decade *= 10.0)
        for (int m = 1; m <= 9; ++m)
        {
            const double f = decade * m;
            if (f < axis.lowest || f > axis.highest)
                continue;
            const float x = axis.x(f);
            const bool labelled = m == 1 || m == 2 || m == 5;
            g.setColour(labelled ? colour::gridMajor : colour::gridMinor);
            g.drawVerticalLine(static_cast<int>(std::lround(x)), inner.getY(), inner.getBottom());
            g.drawVerticalLine(static_cast<int>(std::lround(x)), difference.getY(),
                               difference.getBottom());
            if (labelled)
            {
                g.setColour(colour::textDim);
                g.setFont(font(12.0f));
                const juce::String label = f >= 1000.0
                                               ? juce::String(static_cast<int>(f / 1000.0)) + "k"
                                               : juce::String(static_cast<int>(f));
                g.drawText(
                    label,
                    juce::Rectangle<float>(x - 30.0f, difference.getBottom() + 8.0f, 60.0f, 16.0f),
                    juce::Justification::centred);
            }
        }
}

juce::Path frequencyPath(const std::vector<float>& values, const std::vector<double>& frequencies,
                         const FrequencyAxis& axis, const Scale& scale)
{
    return pathThrough(values, scale, [&](size_t i) { return axis.x(frequencies[i]); });
}

// A curve's area down to the bottom of its plot, fading downwards.
void fillBelow(juce::Graphics& g, const juce::Path& line, const FrequencyAxis& axis,
               const Scale& scale, juce::Colour c, float alpha)
{
    // Extends a copy of the curve to the bottom-right and bottom-left corners and closes it. The
    // gradient fades from the given alpha at the plot's top to transparent at its bottom.
    juce::Path area(line);
    area.lineTo(axis.area.getRight(), scale.area.getBottom());
    area.lineTo(axis.area.getX(), scale.area.getBottom());
    area.closeSubPath();
    g.setGradientFill(juce::ColourGradient(c.withAlpha(alpha), 0.0f, scale.area.getY(),
                                           c.withAlpha(0.0f), 0.0f, scale.area.getBottom(), false));
    g.fillPath(area);
}

void drawSpectrumCurves(juce::Graphics& g, const std::vector<float>& in,
                        const std::vector<float>& out, const std::vector<double>& frequencies,
                        const FrequencyAxis& axis, const Scale& scale)
{
    const auto inPath = frequencyPath(in, frequencies, axis, scale);
    const auto outPath = frequencyPath(out, frequencies, axis, scale);
    // Both fills are drawn before either stroke, so no fill hides the other curve's line, and the
    // output is drawn second in each pair so it lies on top.
    g.saveState();
    g.reduceClipRegion(axis.area.toNearestInt());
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
    // Because the step equals the range, the grid has exactly three lines: top, 0 and bottom, with
    // + on the positive label.
    drawValueGrid(g, change, change.top, true);
    std::vector<float> delta(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        delta[i] = out[i] - in[i];
    const auto deltaPath = frequencyPath(delta, frequencies, axis, change);
    // The area closes to the zero line, so it fills above zero where the output is louder and
    // below zero where it is quieter.
    juce::Path deltaArea(deltaPath);
    deltaArea.lineTo(axis.area.getRight(), change.y(0.0f));
    deltaArea.lineTo(axis.area.getX(), change.y(0.0f));
    deltaArea.closeSubPath();
    g.saveState();
    g.reduceClipRegion(difference.toNearestInt());
    g.setColour(colour::output.withAlpha(0.18f));
    g.fillPath(deltaArea);
    g.setColour(colour::output.interpolatedWith(colour::text, 0.3f));
    g.strokePath(deltaPath, juce::PathStrokeType(1.6f));
    g.restoreState();
}

void drawSpectra(juce::Graphics& g, juce::Rectangle<float> panel, const RenderAnalysis& analysis)
{
    drawPanel(g, panel, "AVERAGE SPECTRUM",
              "dB per band (a full-scale sine reads 0) over frequency in Hz");
    drawLegend(g, panel.reduced(18.0f, 12.0f).removeFromTop(16.0f),
               {{"input", colour::input}, {"output", colour::output}});

    // Uses the same margins as the level panel, with a 72-pixel difference plot at the bottom and
    // a 30-pixel gap above it.
    auto inner = panel.reduced(18.0f, 0.0f).withTrimmedTop(48.0f).withTrimmedBottom(34.0f);
    inner.removeFromLeft(50.0f);
    const auto difference = inner.removeFromBottom(72.0f);
    inner.removeFromBottom(30.0f);
    // The axis tops out at half the sample rate when that is under 20 kHz, so a 32 kHz file ends
    // at 16 kHz.
    const FrequencyAxis axis{20.0, std::min(20000.0, analysis.sampleRate * 0.5), inner};

    const auto frequencies = displayFrequencies(axis);
    const auto in = smoothedSpectrum(analysis.inputSpectrum, frequencies);
    const auto out = smoothedSpectrum(analysis.outputSpectrum, frequencies);
    const Scale scale = spectrumScale(in, out, inner);

    drawFrequencyGrid(g, axis, difference);
    drawValueGrid(g, scale, 20.0f);
    drawSpectrumCurves(g, in, out, frequencies, axis, scale);
    drawToneChange(g, in, out, frequencies, axis, changeScale(in, out, difference));
}

void drawCard(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption,
              const juce::String& value, const juce::String& unit, const juce::String& detail,
              juce::Colour accent)
{
    // Draws a bare panel with a 3-pixel accent bar down the left. Inside it, from the top, come
    // the caption, the large value with its unit, and a detail line.
    drawPanel(g, area, {});
    g.setColour(accent);
    g.fillRoundedRectangle(area.getX() + 14.0f, area.getY() + 14.0f, 3.0f, area.getHeight() - 28.0f,
                           1.5f);
    auto content = area.reduced(28.0f, 12.0f);
    g.setColour(colour::textDim);
    g.setFont(font(12.0f, true, 0.14f));
    g.drawText(caption, content.removeFromTop(16.0f), juce::Justification::centredLeft);

    auto valueLine = content.removeFromTop(40.0f);
    const auto big = font(32.0f, true);
    g.setFont(big);
    g.setColour(colour::text);
    // The unit starts 6 pixels after the measured width of the value and is set 8 pixels lower, so
    // it sits by the large value's lower half.
    const float valueWidth = static_cast<float>(big.getStringWidth(value)) + 6.0f;
    g.drawText(value, valueLine.removeFromLeft(valueWidth), juce::Justification::centredLeft);
    g.setColour(accent);
    g.setFont(font(14.0f, true));
    g.drawText(unit, valueLine.withTrimmedTop(8.0f), juce::Justification::centredLeft);

    g.setColour(colour::textDim);
    g.setFont(font(13.0f));
    g.drawText(detail, content, juce::Justification::centredLeft);
}

// The editor's colour for each control, so the chips read like the plug-in's panel.
juce::Colour settingColour(const std::string& label)
{
    // Matches on the setting's display label; any label not listed gets the output colour.
    if (label == "NS1" || label == "Leveler")
        return colour::cleanup;
    if (label == "Quality" || label == "Aggression")
        return colour::reduction;
    if (label == "Tempo")
        return colour::textDim;
    return colour::output;
}

void drawHeader(juce::Graphics& g, juce::Rectangle<float> area, const PlotCaption& caption)
{
    auto left = area;
    g.setColour(colour::cleanup);
    g.setFont(font(12.5f, true, 0.3f));
    g.drawText(juce::String::fromUTF8("CINDERVALE  \xc2\xb7  OFFLINE RENDER"),
               left.removeFromTop(18.0f), juce::Justification::centredLeft);
    left.removeFromTop(4.0f);
    const auto titleFont = font(34.0f, true);
    g.setColour(colour::text);
    g.setFont(titleFont);
    const auto title = utf8(caption.title);
    g.drawText(title, left.removeFromTop(44.0f), juce::Justification::centredLeft);
    if (caption.bypassed)
    {
        // The badge sits 16 pixels past the measured title, so it follows a title of any width.
        const float x = area.getX() + static_cast<float>(titleFont.getStringWidth(title)) + 16.0f;
        const juce::Rectangle<float> badge(x, area.getY() + 32.0f, 96.0f, 24.0f);
        g.setColour(colour::bypass.withAlpha(0.15f));
        g.fillRoundedRectangle(badge, 12.0f);
        g.setColour(colour::bypass);
        g.drawRoundedRectangle(badge.reduced(0.5f), 12.0f, 1.0f);
        g.setFont(font(12.0f, true, 0.14f));
        g.drawText("BYPASSED", badge, juce::Justification::centred);
    }
    g.setColour(colour::textDim);
    g.setFont(font(15.0f));
    g.drawText(utf8(caption.subtitle), left.removeFromTop(22.0f), juce::Justification::centredLeft);

    // Settings as small chips, right-aligned in two rows.
    const auto valueFont = font(13.0f, true);
    const auto labelFont = font(13.0f);
    std::vector<std::vector<std::pair<std::string, std::string>>> rows(2);
    // The first row takes the larger half, so five settings split into three and two.
    const size_t half = (caption.settings.size() + 1) / 2;
    for (size_t i = 0; i < caption.settings.size(); ++i)
        rows[i < half ? 0 : 1].push_back(caption.settings[i]);
    // The rows start 18 pixels down and are 36 pixels apart, each chip 28 pixels tall.
    float y = area.getY() + 18.0f;
    for (const auto& row : rows)
    {
        float right = area.getRight();
        // Each row fills leftwards from the right edge, iterating in reverse so the settings still
        // read left to right. A chip is the label width plus the value width plus 40 pixels wide,
        // with 8 pixels between chips.
        for (auto it = row.rbegin(); it != row.rend(); ++it)
        {
            const auto label = utf8(it->first);
            const auto value = utf8(it->second);
            const float lw = static_cast<float>(labelFont.getStringWidth(label));
            const float vw = static_cast<float>(valueFont.getStringWidth(value));
            const float w = lw + vw + 40.0f;
            const juce::Rectangle<float> chip(right - w, y, w, 28.0f);
            g.setColour(colour::panelTop);
            g.fillRoundedRectangle(chip, 14.0f);
            g.setColour(colour::outline);
            g.drawRoundedRectangle(chip.reduced(0.5f), 14.0f, 1.0f);
            g.setColour(settingColour(it->first));
            g.fillEllipse(chip.getX() + 11.0f, chip.getCentreY() - 3.0f, 6.0f, 6.0f);
            g.setColour(colour::textDim);
            g.setFont(labelFont);
            g.drawText(label, chip.withTrimmedLeft(23.0f).withWidth(lw + 2.0f),
                       juce::Justification::centredLeft);
            g.setColour(colour::text);
            g.setFont(valueFont);
            g.drawText(value, chip.withTrimmedLeft(29.0f + lw).withWidth(vw + 4.0f),
                       juce::Justification::centredLeft);
            right -= w + 8.0f;
        }
        y += 36.0f;
    }
}

} // namespace

juce::Image drawRenderPlot(const RenderAnalysis& analysis, const PlotCaption& caption)
{
    // The image is created cleared to transparent, then filled with a radial glow centred 30 %
    // across the top edge.
    juce::Image image(juce::Image::ARGB, kPlotWidth, kPlotHeight, true);
    juce::Graphics g(image);
    const auto bounds = image.getBounds().toFloat();

    g.setGradientFill(juce::ColourGradient(colour::backgroundGlow, bounds.getWidth() * 0.3f, 0.0f,
                                           colour::background, bounds.getWidth() * 0.3f,
                                           bounds.getHeight() * 0.7f, true));
    g.fillRect(bounds);

    // Space is carved from the top down: a 92-pixel header, a 16-pixel gap, 96 pixels of cards and
    // another 16-pixel gap. The spectrum panel takes the bottom 360 pixels and the level panel
    // gets what remains between.
    auto area = bounds.reduced(36.0f, 28.0f);
    drawHeader(g, area.removeFromTop(92.0f), caption);
    area.removeFromTop(16.0f);

    const auto f = analysis.figures();
    auto cards = area.removeFromTop(96.0f);
    const float gap = 14.0f;
    // The five cards share the width with four 14-pixel gaps, and each call to nextCard takes one
    // card width and the gap after it.
    const float cardWidth = (cards.getWidth() - 4.0f * gap) / 5.0f;
    auto nextCard = [&]
    {
        auto c = cards.removeFromLeft(cardWidth);
        cards.removeFromLeft(gap);
        return c;
    };
    drawCard(g, nextCard(), "INPUT", dbText(f.inputRmsDb), "dBFS RMS",
             "peak " + dbText(f.inputPeakDb) + " dBFS", colour::input);
    drawCard(g, nextCard(), "OUTPUT", dbText(f.outputRmsDb), "dBFS RMS",
             "peak " + dbText(f.outputPeakDb) + " dBFS", colour::output);
    drawCard(g, nextCard(), "CLEAN-UP", fixed(f.cleanupAvgDb, 1), "dB average",
             "max " + fixed(f.cleanupMaxDb, 1) + " dB removed", colour::cleanup);
    drawCard(g, nextCard(), "GAIN REDUCTION", fixed(f.gainReductionAvgDb, 1), "dB average",
             "max " + fixed(f.gainReductionMaxDb, 1) + " dB", colour::reduction);
    // Harmonics are stored as fractions and shown as whole percentages, so 0.237 reads 24 %.
    drawCard(g, nextCard(), "HARMONICS", fixed(f.harmonicsAvg * 100.0f, 0), "% average",
             "max " + fixed(f.harmonicsMax * 100.0f, 0) + " %", colour::harmonics);

    area.removeFromTop(16.0f);
    const auto bottom = area.removeFromBottom(360.0f);
    area.removeFromBottom(16.0f);
    drawLevels(g, area, analysis);
    drawSpectra(g, bottom, analysis);
    return image;
}

// Writes the image as PNG into a memory block through a stream and flushes the stream, so the
// block holds the finished PNG when it is returned.
juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    stream.flush();
    return block;
}

} // namespace cdvrender
