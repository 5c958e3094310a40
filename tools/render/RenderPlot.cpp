/*
 * Draws a fixed-size image that summarises an offline render and encodes it as PNG. drawRenderPlot
 * fills a radial background, then cuts slices off a shrinking rectangle, top to bottom: the header
 * with title and settings chips, a row of five figure cards, the level-over-time panel with its
 * reduction strip, and a 300-pixel spectrum panel at the bottom. The panel helpers share Scale to
 * turn dB into y positions, drawPanel for the framed background and title, and the colour palette,
 * so each series keeps one colour across legend, curve and card. Data comes only from
 * RenderAnalysis (level traces, meter readings, spectra, summary figures) and PlotCaption.
 */
#include "RenderPlot.h"

#include <algorithm>
#include <cmath>

namespace cdvrender
{
namespace
{

namespace colour
{
// Shared palette: input, output, clean-up, reduction, harmonics and bypass each reuse one colour
// for legend swatch, curve and card accent.
const juce::Colour background{0xff0c0e11};
const juce::Colour backgroundGlow{0xff151922};
const juce::Colour panelTop{0xff1a1d23};
const juce::Colour panelBottom{0xff121418};
const juce::Colour outline{0xff2e323a};
const juce::Colour gridMajor{0xff2a2e36};
const juce::Colour gridMinor{0xff1c1f25};
const juce::Colour text{0xffdde1e7};
const juce::Colour textDim{0xff7f8794};
const juce::Colour input{0xff9aa6ba};
const juce::Colour output{0xff1fe39a};
const juce::Colour cleanup{0xff22e3ff};
const juce::Colour reduction{0xff8f5cff};
const juce::Colour harmonics{0xffd58cff};
const juce::Colour bypass{0xffffb547};
} // namespace colour

// A tracking of 0 leaves the font's kerning unchanged.
juce::Font font(float size, bool bold = false, float tracking = 0.0f)
{
    juce::Font f(size, bold ? juce::Font::bold : juce::Font::plain);
    if (tracking != 0.0f)
        f.setExtraKerningFactor(tracking);
    return f;
}

// Values that would round to zero at the given precision are forced to 0. With 1 decimal the
// threshold is 0.05, so -0.04 prints "0.0".
juce::String fixed(float value, int decimals)
{
    if (std::fabs(value) < 0.5f * std::pow(10.0f, static_cast<float>(-decimals)))
        value = 0.0f; // no "-0.0"
    return juce::String(value, decimals);
}

// Readings at or below -179 dB print as "-inf"; all others get one decimal.
juce::String dbText(float db)
{
    return db <= -179.0f ? juce::String("-inf") : fixed(db, 1);
}

void drawPanel(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    g.setGradientFill(juce::ColourGradient(colour::panelTop, area.getX(), area.getY(),
                                           colour::panelBottom, area.getX(), area.getBottom(),
                                           false));
    g.fillRoundedRectangle(area, 10.0f);
    g.setColour(colour::outline);
    g.drawRoundedRectangle(area.reduced(0.5f), 10.0f, 1.0f);
    if (title.isNotEmpty())
    {
        g.setColour(colour::textDim);
        g.setFont(font(12.5f, true, 0.16f));
        g.drawText(title, area.reduced(18.0f, 12.0f).removeFromTop(16.0f),
                   juce::Justification::centredLeft);
    }
}

// Legend entries drawn right-aligned on a panel's title line.
void drawLegend(juce::Graphics& g, juce::Rectangle<float> line,
                const std::vector<std::pair<juce::String, juce::Colour>>& entries)
{
    // Entries are laid out right to left from the line's end, taken in reverse so they read in the
    // given order. Each uses its text width + 4, an 8-pixel gap, a 14-pixel swatch, then 22 pixels
    // before the previous entry.
    const auto f = font(12.5f);
    g.setFont(f);
    float right = line.getRight();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        const float w = static_cast<float>(f.getStringWidth(it->first)) + 4.0f;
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
    // top is above bottom in dB. y() clamps first, so values off the scale stick to the area's
    // edge. With top 0, bottom -96 and an area at y 100, 192 high, -48 dB gives t 0.5 and y 196.
    float top;
    float bottom;
    juce::Rectangle<float> area;

    float y(float db) const
    {
        const float t = (top - std::clamp(db, bottom, top)) / (top - bottom);
        return area.getY() + t * area.getHeight();
    }
};

// Returns the smallest of 1, 2, 5 or 10 times a power of ten that is at least range / wanted.
// Range 8, wanted 12: raw 0.667, magnitude 0.1; 0.1, 0.2 and 0.5 fall short, so 1.0. wanted below
// 1 counts as 1; range must be positive for the log.
double niceStep(double range, int wanted)
{
    const double raw = range / std::max(1, wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw)
            return m * magnitude;
    return 10.0 * magnitude;
}

juce::String timeLabel(double seconds, double step)
{
    if (step >= 60.0 || seconds >= 120.0)
    {
        const int s = static_cast<int>(std::lround(seconds));
        return juce::String(s / 60) + ":" + juce::String(s % 60).paddedLeft('0', 2);
    }
    return juce::String(seconds, step < 1.0 ? 1 : 0) + " s";
}

void drawHorizontalGrid(juce::Graphics& g, const Scale& scale, float step, bool labels,
                        const juce::String& unit)
{
    // Steps down from top by step; the 0.01 tolerance keeps the bottom line when float steps drift
    // slightly past it. The 0 dB line is drawn brighter.
    for (float db = scale.top; db >= scale.bottom - 0.01f; db -= step)
    {
        const float y = scale.y(db);
        g.setColour(db == 0.0f ? colour::gridMajor.brighter(0.3f) : colour::gridMajor);
        g.drawHorizontalLine(static_cast<int>(std::lround(y)), scale.area.getX(),
                             scale.area.getRight());
        if (labels)
        {
            g.setColour(colour::textDim);
            g.setFont(font(12.0f));
            g.drawText(fixed(db, 0) + unit,
                       juce::Rectangle<float>(scale.area.getX() - 62.0f, y - 8.0f, 54.0f, 16.0f),
                       juce::Justification::centredRight);
        }
    }
}

// Level curves over time: one value per pixel column.
struct Curve
{
    // rms and peak hold one value per column each.
    std::vector<float> rms;
    std::vector<float> peak;
};

// Column i takes windows from i * W / C to (i + 1) * W / C, at least one wide; the product is
// formed in long long so it cannot overflow int. With W 1000 and C 300, column 0 is 0 to 3 and
// column 1 is 3 to 6.
Curve columnsOf(const LevelTrace& trace, int columns)
{
    Curve curve;
    const int windows = trace.numWindows();
    for (int i = 0; i < columns; ++i)
    {
        const int first = static_cast<int>(static_cast<long long>(i) * windows / columns);
        const int last = std::max(
            first + 1, static_cast<int>(static_cast<long long>(i + 1) * windows / columns));
        curve.rms.push_back(trace.rmsDb(first, last));
        curve.peak.push_back(trace.peakDb(first, last));
    }
    return curve;
}

// Points sit at column centres, (i + 0.5) * dx from x0.
juce::Path linePath(const std::vector<float>& values, const Scale& scale, float x0, float dx)
{
    juce::Path p;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float x = x0 + (static_cast<float>(i) + 0.5f) * dx;
        const float y = scale.y(values[i]);
        if (i == 0)
            p.startNewSubPath(x, y);
        else
            p.lineTo(x, y);
    }
    return p;
}

// Closes the line straight down to the bottom of the scale area and fills it with a vertical fade
// from alphaTop to alphaBottom; an empty line draws nothing.
void fillUnder(juce::Graphics& g, const juce::Path& line, const Scale& scale, juce::Colour c,
               float alphaTop, float alphaBottom)
{
    if (line.isEmpty())
        return;
    juce::Path area(line);
    const auto bounds = line.getBounds();
    area.lineTo(bounds.getRight(), scale.area.getBottom());
    area.lineTo(bounds.getX(), scale.area.getBottom());
    area.closeSubPath();
    g.setGradientFill(juce::ColourGradient(c.withAlpha(alphaTop), 0.0f, scale.area.getY(),
                                           c.withAlpha(alphaBottom), 0.0f, scale.area.getBottom(),
                                           false));
    g.fillPath(area);
}

void drawTimeAxis(juce::Graphics& g, juce::Rectangle<float> area, double seconds, float labelY,
                  bool labels)
{
    // Lines at multiples of a nice step aiming at about 12 divisions; the 1e-9 keeps the last line
    // when seconds is an exact multiple of the step.
    const double step = niceStep(seconds, 12);
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const float x = area.getX() + static_cast<float>(t / seconds) * area.getWidth();
        g.setColour(colour::gridMinor);
        g.drawVerticalLine(static_cast<int>(std::lround(x)), area.getY(), area.getBottom());
        if (labels)
        {
            g.setColour(colour::textDim);
            g.setFont(font(12.0f));
            g.drawText(timeLabel(t, step), juce::Rectangle<float>(x - 40.0f, labelY, 80.0f, 16.0f),
                       juce::Justification::centred);
        }
    }
}

void drawLevels(juce::Graphics& g, juce::Rectangle<float> panel, const RenderAnalysis& analysis)
{
    drawPanel(g, panel, "LEVEL OVER TIME");
    auto titleLine = panel.reduced(18.0f, 12.0f).removeFromTop(16.0f);
    drawLegend(g, titleLine,
               {{"input RMS / peak", colour::input},
                {"output RMS / peak", colour::output},
                {"clean-up", colour::cleanup},
                {"gain reduction", colour::reduction}});

    // Trims 44 pixels at the top for the title and legend, 36 at the bottom for time labels and 54
    // at the left for dB labels. The bottom 74 pixels become the reduction strip, 16 above it are
    // left as a gap, and levels span 0 to -96 dBFS.
    auto inner = panel.reduced(18.0f, 0.0f).withTrimmedTop(44.0f).withTrimmedBottom(36.0f);
    inner.removeFromLeft(54.0f);
    auto strip = inner.removeFromBottom(74.0f);
    inner.removeFromBottom(16.0f);
    const Scale levels{0.0f, -96.0f, inner};

    // At least 1 ms, so an empty output cannot divide by zero in the x mapping.
    const double seconds =
        std::max(1e-3, static_cast<double>(analysis.outputSamples) / analysis.sampleRate);
    // The level area gets unlabelled time lines; the strip gets the same lines with labels below
    // it.
    drawTimeAxis(g, inner, seconds, 0.0f, false);
    drawTimeAxis(g, strip, seconds, strip.getBottom() + 8.0f, true);
    drawHorizontalGrid(g, levels, 12.0f, true, "");
    g.setColour(colour::textDim);
    g.setFont(font(12.0f));
    g.drawText("dBFS",
               juce::Rectangle<float>(inner.getX() - 62.0f, inner.getY() - 26.0f, 54.0f, 16.0f),
               juce::Justification::centredRight);

    // Shade the tail, past the end of the input.
    const float inputEnd =
        inner.getX() + static_cast<float>(static_cast<double>(analysis.inputSamples) /
                                          std::max<std::int64_t>(1, analysis.outputSamples)) *
                           inner.getWidth();
    // inputEnd is the input's share of the output length: 48000 input and 60000 output samples put
    // it at 0.8 of the width. Shading is drawn only when the output runs longer than the input.
    if (analysis.outputSamples > analysis.inputSamples)
    {
        g.setColour(juce::Colours::white.withAlpha(0.025f));
        g.fillRect(juce::Rectangle<float>(inputEnd, inner.getY(), inner.getRight() - inputEnd,
                                          strip.getBottom() - inner.getY()));
        const float dashes[] = {4.0f, 4.0f};
        g.setColour(colour::textDim.withAlpha(0.7f));
        g.drawDashedLine(juce::Line<float>(inputEnd, inner.getY(), inputEnd, strip.getBottom()),
                         dashes, 2, 1.0f);
        g.setFont(font(12.0f));
        g.drawText("tail",
                   juce::Rectangle<float>(inputEnd + 6.0f, inner.getY() + 4.0f, 60.0f, 16.0f),
                   juce::Justification::centredLeft);
    }

    // At most one column per pixel and per output window, and at least one; the input trace is
    // split into the same number of columns so both curves line up.
    const int columns =
        std::max(1, std::min(static_cast<int>(inner.getWidth()), analysis.output.numWindows()));
    const float dx = inner.getWidth() / static_cast<float>(columns);
    const auto in = columnsOf(analysis.input, columns);
    const auto out = columnsOf(analysis.output, columns);

    // The clip keeps fills and strokes inside the level area.
    g.saveState();
    g.reduceClipRegion(inner.toNearestInt());
    const auto inRms = linePath(in.rms, levels, inner.getX(), dx);
    const auto outRms = linePath(out.rms, levels, inner.getX(), dx);
    fillUnder(g, inRms, levels, colour::input, 0.30f, 0.06f);
    g.setColour(colour::input.withAlpha(0.55f));
    g.strokePath(linePath(in.peak, levels, inner.getX(), dx), juce::PathStrokeType(1.0f));
    g.setColour(colour::input);
    g.strokePath(inRms, juce::PathStrokeType(1.6f));

    fillUnder(g, outRms, levels, colour::output, 0.32f, 0.04f);
    g.setColour(colour::output.withAlpha(0.6f));
    g.strokePath(linePath(out.peak, levels, inner.getX(), dx), juce::PathStrokeType(1.0f));
    g.setColour(colour::output);
    g.strokePath(outRms, juce::PathStrokeType(2.0f));
    g.restoreState();

    // What the clean-up and the leveler took away, hanging from the top of the strip.
    float deepest = 6.0f;
    // Starting at 6 makes the strip span at least 6 dB. The range rounds up to a multiple of 6 and
    // stops at 60, so a deepest reading of 13 dB gives 18.
    for (const auto& m : analysis.meters)
        deepest = std::max({deepest, m.cleanReductionDb, m.gainReductionDb});
    const float range = std::min(60.0f, 6.0f * std::ceil(deepest / 6.0f));
    const Scale reductionScale{0.0f, -range, strip};
    g.setColour(colour::panelBottom.darker(0.4f));
    g.fillRect(strip);
    drawHorizontalGrid(g, reductionScale, range / 2.0f, true, "");
    g.setColour(colour::textDim);
    g.setFont(font(11.0f));
    g.drawText("dB",
               juce::Rectangle<float>(strip.getX() - 62.0f, strip.getBottom() - 2.0f, 54.0f, 14.0f),
               juce::Justification::centredRight);

    // Per column the deepest reading of the blocks that start in it, or else the reading of
    // the block that covers it.
    std::vector<float> clean(static_cast<size_t>(columns), 0.0f);
    std::vector<float> reduction(static_cast<size_t>(columns), 0.0f);
    size_t reading = 0;
    const auto& meters = analysis.meters;
    // reading only moves forward, so meters are taken in time order. A column from 1.0 to 1.1 s
    // with readings at 0.95, 1.02 and 1.07 s starts from the 0.95 one and takes the maximum with
    // the other two.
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
        clean[static_cast<size_t>(c)] = cl;
        reduction[static_cast<size_t>(c)] = gr;
    }

    // Builds a stepped shape hanging from the strip's top: each column is flat across its width at
    // -value, so larger reductions reach lower. Clean-up is filled first and gain reduction over
    // it.
    auto hanging = [&](const std::vector<float>& values, juce::Colour c, float alpha)
    {
        juce::Path p;
        p.startNewSubPath(strip.getX(), strip.getY());
        for (size_t i = 0; i < values.size(); ++i)
        {
            const float y = reductionScale.y(-values[i]);
            p.lineTo(strip.getX() + static_cast<float>(i) * dx, y);
            p.lineTo(strip.getX() + static_cast<float>(i + 1) * dx, y);
        }
        p.lineTo(strip.getRight(), strip.getY());
        p.closeSubPath();
        g.setColour(c.withAlpha(alpha));
        g.fillPath(p);
    };
    g.saveState();
    g.reduceClipRegion(strip.toNearestInt());
    hanging(clean, colour::cleanup, 0.55f);
    hanging(reduction, colour::reduction, 0.65f);
    g.restoreState();
    g.setColour(colour::outline);
    g.drawRect(strip, 1.0f);
}

// Power averaged over a sixth of an octave around each display frequency.
std::vector<float> smoothedSpectrum(const SpectrumAverage& spectrum,
                                    const std::vector<double>& frequencies)
{
    // Averages power rather than dB across bins from f times 2^(-1/12) to f times 2^(1/12), with
    // binFrequency(1) used as the bin spacing. Bin 0 is skipped and the top is clamped to the last
    // bin. With 10-Hz bins, 1000 Hz averages bins 94 to 106, 13 in all. The 1e-20 floor keeps the
    // log finite at -200 dB.
    const auto& db = spectrum.levelsDb();
    std::vector<float> result;
    const double binWidth = spectrum.binFrequency(1);
    for (double f : frequencies)
    {
        const int lo =
            std::max(1, static_cast<int>(std::floor(f * std::pow(2.0, -1.0 / 12.0) / binWidth)));
        const int hi = std::min(
            spectrum.numBins() - 1,
            std::max(lo, static_cast<int>(std::ceil(f * std::pow(2.0, 1.0 / 12.0) / binWidth))));
        double power = 0.0;
        for (int b = lo; b <= hi; ++b)
            power += std::pow(10.0, db[static_cast<size_t>(b)] / 10.0);
        power /= (hi - lo + 1);
        result.push_back(static_cast<float>(10.0 * std::log10(power + 1e-20)));
    }
    return result;
}

void drawSpectra(juce::Graphics& g, juce::Rectangle<float> panel, const RenderAnalysis& analysis)
{
    drawPanel(g, panel, "AVERAGE SPECTRUM");
    drawLegend(g, panel.reduced(18.0f, 12.0f).removeFromTop(16.0f),
               {{"input", colour::input}, {"output", colour::output}});

    auto inner = panel.reduced(18.0f, 0.0f).withTrimmedTop(44.0f).withTrimmedBottom(36.0f);
    inner.removeFromLeft(54.0f);

    const double lowest = 20.0;
    // The x axis runs logarithmically from 20 Hz to 20 kHz or half the sample rate, whichever is
    // lower: 16 kHz at a 32 kHz rate.
    const double highest = std::min(20000.0, analysis.sampleRate * 0.5);
    auto xOf = [&](double f)
    {
        return inner.getX() +
               static_cast<float>(std::log(f / lowest) / std::log(highest / lowest)) *
                   inner.getWidth();
    };

    std::vector<double> frequencies;
    const int points = static_cast<int>(inner.getWidth());
    // One log-spaced frequency per pixel, plus the right edge.
    for (int i = 0; i <= points; ++i)
        frequencies.push_back(lowest * std::pow(highest / lowest, static_cast<double>(i) / points));
    const auto in = smoothedSpectrum(analysis.inputSpectrum, frequencies);
    const auto out = smoothedSpectrum(analysis.outputSpectrum, frequencies);

    float loudest = -200.0f;
    for (size_t i = 0; i < in.size(); ++i)
        loudest = std::max({loudest, in[i], out[i]});
    // The top is the loudest value plus 2 dB, rounded up to a multiple of 10 and never below -60,
    // with a 90 dB span. A loudest value of -13 dB gives -10, so the scale runs from -10 to -100.
    const float top = std::max(-60.0f, 10.0f * std::ceil((loudest + 2.0f) / 10.0f));
    const Scale scale{top, top - 90.0f, inner};

    // Frequency grid: each decade's 1-2-5 lines labelled, the others faint.
    for (double decade = 10.0; decade <= highest; decade *= 10.0)
        for (int m = 1; m <= 9; ++m)
        {
            const double f = decade * m;
            if (f < lowest || f > highest)
                continue;
            const float x = xOf(f);
            const bool labelled = m == 1 || m == 2 || m == 5;
            g.setColour(labelled ? colour::gridMajor : colour::gridMinor);
            g.drawVerticalLine(static_cast<int>(std::lround(x)), inner.getY(), inner.getBottom());
            if (labelled)
            {
                g.setColour(colour::textDim);
                g.setFont(font(12.0f));
                // Frequencies of 1 kHz and up print as whole thousands with "k", so 2000 shows
                // "2k" and 20000 shows "20k".
                const juce::String label = f >= 1000.0
                                               ? juce::String(static_cast<int>(f / 1000.0)) + "k"
                                               : juce::String(static_cast<int>(f));
                g.drawText(
                    label,
                    juce::Rectangle<float>(x - 30.0f, inner.getBottom() + 8.0f, 60.0f, 16.0f),
                    juce::Justification::centred);
            }
        }
    g.setColour(colour::textDim);
    g.setFont(font(12.0f));
    g.drawText(
        "Hz",
        juce::Rectangle<float>(inner.getRight() - 20.0f, inner.getBottom() + 8.0f, 40.0f, 16.0f),
        juce::Justification::centredRight);
    drawHorizontalGrid(g, scale, 10.0f, true, "");
    g.drawText("dB",
               juce::Rectangle<float>(inner.getX() - 62.0f, inner.getY() - 26.0f, 54.0f, 16.0f),
               juce::Justification::centredRight);

    // Unlike linePath, points sit at their log-frequency x, not at evenly spaced columns.
    auto pathOf = [&](const std::vector<float>& values)
    {
        juce::Path p;
        for (size_t i = 0; i < values.size(); ++i)
        {
            const float x = xOf(frequencies[i]);
            const float y = scale.y(values[i]);
            if (i == 0)
                p.startNewSubPath(x, y);
            else
                p.lineTo(x, y);
        }
        return p;
    };
    const auto inPath = pathOf(in);
    const auto outPath = pathOf(out);
    g.saveState();
    g.reduceClipRegion(inner.toNearestInt());
    fillUnder(g, inPath, scale, colour::input, 0.22f, 0.03f);
    fillUnder(g, outPath, scale, colour::output, 0.26f, 0.03f);
    g.setColour(colour::input);
    g.strokePath(inPath, juce::PathStrokeType(1.6f));
    g.setColour(colour::output);
    g.strokePath(outPath, juce::PathStrokeType(2.0f));
    g.restoreState();
}

void drawCard(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption,
              const juce::String& value, const juce::String& unit, const juce::String& detail,
              juce::Colour accent)
{
    drawPanel(g, area, {});
    g.setColour(accent);
    // A 3-pixel accent bar runs down the card's left side, 14 pixels in from the top and the
    // bottom.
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
    // The unit is drawn just after the value's measured width plus 6 pixels, nudged down 8 pixels
    // to sit near the large text's baseline.
    const float valueWidth = static_cast<float>(big.getStringWidth(value)) + 6.0f;
    g.drawText(value, valueLine.removeFromLeft(valueWidth), juce::Justification::centredLeft);
    g.setColour(accent);
    g.setFont(font(14.0f, true));
    g.drawText(unit, valueLine.withTrimmedTop(8.0f), juce::Justification::centredLeft);

    g.setColour(colour::textDim);
    g.setFont(font(13.0f));
    g.drawText(detail, content, juce::Justification::centredLeft);
}

void drawHeader(juce::Graphics& g, juce::Rectangle<float> area, const PlotCaption& caption)
{
    auto left = area;
    g.setColour(colour::cleanup);
    g.setFont(font(12.5f, true, 0.3f));
    g.drawText("CINDERVALE  \xc2\xb7  OFFLINE RENDER", left.removeFromTop(18.0f),
               juce::Justification::centredLeft);
    left.removeFromTop(4.0f);
    // A bypassed render shows its title in the bypass colour with "(bypassed)" appended.
    g.setColour(caption.bypassed ? colour::bypass : colour::text);
    g.setFont(font(34.0f, true));
    g.drawText(juce::String::fromUTF8(caption.title.c_str()) +
                   (caption.bypassed ? "  (bypassed)" : ""),
               left.removeFromTop(44.0f), juce::Justification::centredLeft);
    g.setColour(colour::textDim);
    g.setFont(font(15.0f));
    g.drawText(juce::String::fromUTF8(caption.subtitle.c_str()), left.removeFromTop(22.0f),
               juce::Justification::centredLeft);

    // Settings as small chips, right-aligned in two rows.
    const auto chipFont = font(13.0f, true);
    const auto labelFont = font(13.0f);
    std::vector<std::vector<std::pair<juce::String, juce::String>>> rows(2);
    // The first half, rounded up, goes in the top row, so 5 settings split 3 and 2.
    const size_t half = (caption.settings.size() + 1) / 2;
    for (size_t i = 0; i < caption.settings.size(); ++i)
        rows[i < half ? 0 : 1].push_back(
            {juce::String::fromUTF8(caption.settings[i].first.c_str()),
             juce::String::fromUTF8(caption.settings[i].second.c_str())});
    float y = area.getY() + 18.0f;
    for (const auto& row : rows)
    {
        float right = area.getRight();
        for (auto it = row.rbegin(); it != row.rend(); ++it)
        {
            const float lw = static_cast<float>(labelFont.getStringWidth(it->first));
            const float vw = static_cast<float>(chipFont.getStringWidth(it->second));
            // The chip holds a 12-pixel lead-in, the label, a 6-pixel gap (value starts at 18 +
            // lw) and the value, with the rest of the 30 pixels as padding; chips are placed right
            // to left, 8 pixels apart.
            const float w = lw + vw + 30.0f;
            const juce::Rectangle<float> chip(right - w, y, w, 28.0f);
            g.setColour(colour::panelTop);
            g.fillRoundedRectangle(chip, 14.0f);
            g.setColour(colour::outline);
            g.drawRoundedRectangle(chip.reduced(0.5f), 14.0f, 1.0f);
            g.setColour(colour::textDim);
            g.setFont(labelFont);
            g.drawText(it->first, chip.withTrimmedLeft(12.0f).withWidth(lw + 2.0f),
                       juce::Justification::centredLeft);
            g.setColour(colour::text);
            g.setFont(chipFont);
            g.drawText(it->second, chip.withTrimmedLeft(18.0f + lw).withWidth(vw + 4.0f),
                       juce::Justification::centredLeft);
            right -= w + 8.0f;
        }
        y += 36.0f;
    }
}

} // namespace

juce::Image drawRenderPlot(const RenderAnalysis& analysis, const PlotCaption& caption)
{
    // The image is cleared to transparent before the background gradient covers it.
    juce::Image image(juce::Image::ARGB, kPlotWidth, kPlotHeight, true);
    juce::Graphics g(image);
    const auto bounds = image.getBounds().toFloat();

    // The radial gradient centres 30 % across the top edge and fades to the plain background 70 %
    // of the height away.
    g.setGradientFill(juce::ColourGradient(colour::backgroundGlow, bounds.getWidth() * 0.3f, 0.0f,
                                           colour::background, bounds.getWidth() * 0.3f,
                                           bounds.getHeight() * 0.7f, true));
    g.fillRect(bounds);

    auto area = bounds.reduced(36.0f, 28.0f);
    drawHeader(g, area.removeFromTop(92.0f), caption);
    area.removeFromTop(16.0f);

    const auto f = analysis.figures();
    auto cards = area.removeFromTop(96.0f);
    const float gap = 14.0f;
    // Five equal cards with four 14-pixel gaps, so each card is (width - 56) / 5 wide.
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
    // Harmonic figures are fractions, shown as whole percentages.
    drawCard(g, nextCard(), "HARMONICS", fixed(f.harmonicsAvg * 100.0f, 0), "% average",
             "max " + fixed(f.harmonicsMax * 100.0f, 0) + " %", colour::harmonics);

    area.removeFromTop(16.0f);
    // The spectrum takes the bottom 300 pixels; the level panel gets all the height left above it
    // after a 16-pixel gap.
    const auto bottom = area.removeFromBottom(300.0f);
    area.removeFromBottom(16.0f);
    drawLevels(g, area, analysis);
    drawSpectra(g, bottom, analysis);
    return image;
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    // Flushed so that every written byte is in block before it is returned.
    stream.flush();
    return block;
}

} // namespace cdvrender
