/*
 * Provides the drawing helpers that both plot pictures share: text formatting, panels and title
 * blocks, dB and time grids, level curves cut into pixel columns from a LevelTrace, reduction
 * strips from meter readings, and smoothed spectra and change curves over a log frequency axis.
 * Scale and FrequencyAxis carry the mapping from values to pixels, so a caller builds one per plot
 * area and passes it to every grid, path and fill drawn there. Each drawing function sets its own
 * colour or fill and font, and leaves them changed; only drawChangeCurve saves and restores the
 * graphics state.
 */
#include "PlotDrawing.h"

#include <cmath>

namespace cdvrender::plot
{

juce::Font font(float size, bool bold, float tracking)
{
    juce::Font f(size, bold ? juce::Font::bold : juce::Font::plain);
    if (tracking != 0.0f)
        f.setExtraKerningFactor(tracking);
    return f;
}

juce::String fixed(float value, int decimals)
{
    // Whole numbers go through roundToInt, where no negative zero can arise.
    if (decimals == 0)
        return juce::String(juce::roundToInt(value));
    // Values that would round to zero at this precision become exactly zero; with one decimal,
    // −0.04 prints "0.0".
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
    // Anything at or under kSilenceDb prints as -inf, including LevelTrace's −180 dB floor.
    return db <= kSilenceDb ? juce::String("-inf") : fixed(db, 1);
}

void drawPanel(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
               const juce::String& unit)
{
    g.setGradientFill(juce::ColourGradient(colour::panelTop, area.getX(), area.getY(),
                                           colour::panelBottom, area.getX(), area.getBottom(),
                                           false));
    g.fillRoundedRectangle(area, 10.0f);
    g.setColour(colour::outline);
    g.drawRoundedRectangle(area.reduced(0.5f), 10.0f, 1.0f);
    // With an empty title only the rounded panel is drawn, as drawFigureCard uses it.
    if (title.isEmpty())
        return;
    // The title line is the top 16 px inside an 18 px side inset and a 12 px top inset.
    auto line = area.reduced(18.0f, 12.0f).removeFromTop(16.0f);
    const auto titleFont = font(12.5f, true, 0.16f);
    g.setColour(colour::text.withAlpha(0.8f));
    g.setFont(titleFont);
    g.drawText(title, line, juce::Justification::centredLeft);
    if (unit.isNotEmpty())
    {
        g.setColour(colour::textDim);
        g.setFont(font(12.5f));
        // The unit starts 14 px after the measured width of the bold title, so it follows the
        // title on the same line.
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
    // The title box sits 22 px above the strip and is 16 px tall, leaving 6 px between the text
    // and the strip.
    g.drawText(title, juce::Rectangle<float>(strip.getX(), strip.getY() - 22.0f, width, 16.0f),
               juce::Justification::centredLeft);
}

// Legend entries drawn right-aligned on a panel's title line.
void drawLegend(juce::Graphics& g, juce::Rectangle<float> line,
                const std::vector<std::pair<juce::String, juce::Colour>>& entries)
{
    const auto f = font(12.5f);
    g.setFont(f);
    float right = line.getRight() - 4.0f;
    // Entries are laid out from the right edge backwards, so on screen they read left to right in
    // the given order, each swatch left of its label.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        const float w = static_cast<float>(f.getStringWidth(it->first)) + 10.0f;
        g.setColour(colour::text.withAlpha(0.85f));
        g.drawText(it->first, juce::Rectangle<float>(right - w, line.getY(), w, line.getHeight()),
                   juce::Justification::centredRight);
        // 8 px between a label and its 14 px swatch, then 22 px before the next entry's label.
        right -= w + 8.0f;
        g.setColour(it->second);
        g.fillRoundedRectangle(right - 14.0f, line.getCentreY() - 3.0f, 14.0f, 6.0f, 3.0f);
        right -= 14.0f + 22.0f;
    }
}

namespace
{

// Steps a listener counts in: fractions of a second, then seconds, then minutes.
double timeStep(double seconds)
{
    // The first step that gives at most twelve intervals wins; e.g. for 30 s, 2 s gives 15
    // intervals and 5 s gives 6, so the step is 5 s.
    for (double step :
         {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0})
        if (seconds / step <= 12.0)
            return step;
    // Lengths beyond 1800 s × 12 step by the hour.
    return 3600.0;
}

juce::String timeLabel(double seconds, double step, double total)
{
    // From two minutes on, labels read m:ss; e.g. 125 s reads 2:05.
    if (total >= 120.0)
    {
        const int s = static_cast<int>(std::lround(seconds));
        return juce::String(s / 60) + ":" + juce::String(s % 60).paddedLeft('0', 2);
    }
    // Shorter lengths print seconds, with one decimal only when the step is under a second.
    return juce::String(seconds, step < 1.0 ? 1 : 0) + " s";
}

} // namespace

void drawValueGrid(juce::Graphics& g, const Scale& scale, float step, bool signedLabels)
{
    // The 0.01 dB slack keeps the bottom line despite float error accumulated by the repeated
    // subtraction.
    for (float db = scale.top; db >= scale.bottom - 0.01f; db -= step)
    {
        const float y = scale.y(db);
        // The 0 dB line is brightened when the steps land on zero exactly.
        g.setColour(db == 0.0f ? colour::gridMajor.brighter(0.35f) : colour::gridMajor);
        g.drawHorizontalLine(static_cast<int>(std::lround(y)), scale.area.getX(),
                             scale.area.getRight());
        g.setColour(colour::textDim);
        g.setFont(font(12.0f));
        const auto label = (signedLabels && db > 0.0f ? "+" : "") + fixed(db, 0);
        // Labels sit in a 50 px box that ends 8 px left of the plot area.
        g.drawText(label, juce::Rectangle<float>(scale.area.getX() - 58.0f, y - 8.0f, 50.0f, 16.0f),
                   juce::Justification::centredRight);
    }
}

void drawTimeGrid(juce::Graphics& g, juce::Rectangle<float> area, double seconds)
{
    const double step = timeStep(seconds);
    // Lines start one step in and stop short of the end, leaving the edges to the panel. The
    // labels include 0 and also the end when it falls on a step.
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
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const float x = area.getX() + static_cast<float>(t / seconds) * area.getWidth();
        g.drawText(timeLabel(t, step, seconds), juce::Rectangle<float>(x - 40.0f, y, 80.0f, 16.0f),
                   juce::Justification::centred);
    }
}

Curve columnsOf(const LevelTrace& trace, int columns, int usedColumns)
{
    Curve curve;
    const int windows = trace.numWindows();
    // Stopping at usedColumns lets a trace fill only the leading part of a plot whose columns are
    // sized for a longer length.
    for (int i = 0; i < usedColumns; ++i)
    {
        // Column i covers windows [i·windows/columns, (i+1)·windows/columns), computed in 64 bits
        // so the product cannot overflow; e.g. 100 windows in 40 columns give [0,2), [2,5), [5,7).
        const int first = static_cast<int>(static_cast<long long>(i) * windows / columns);
        // A column gets at least one window even when there are fewer windows than columns; a
        // range past the last window reads −180 dB from LevelTrace.
        const int last = std::max(
            first + 1, static_cast<int>(static_cast<long long>(i + 1) * windows / columns));
        curve.rms.push_back(trace.rmsDb(first, last));
        curve.peak.push_back(trace.peakDb(first, last));
    }
    return curve;
}

juce::Path linePath(const std::vector<float>& values, const Scale& scale, float x0, float dx)
{
    // Each value sits at the centre of its column, half a column in from x0.
    return pathThrough(values, scale,
                       [=](size_t i) { return x0 + (static_cast<float>(i) + 0.5f) * dx; });
}

// The band between a signal's RMS and its peak, its peak as a hairline and its RMS as a line.
void drawLevelCurve(juce::Graphics& g, const Curve& curve, const Scale& scale, float x0, float dx,
                    juce::Colour c, float bandAlpha, float rmsWidth)
{
    if (curve.rms.empty())
        return;
    // The band runs along the peaks left to right, then back along the RMS values right to left,
    // and closes into one filled shape.
    juce::Path band = linePath(curve.peak, scale, x0, dx);
    for (size_t i = curve.rms.size(); i-- > 0;)
        band.lineTo(x0 + (static_cast<float>(i) + 0.5f) * dx, scale.y(curve.rms[i]));
    band.closeSubPath();
    g.setColour(c.withAlpha(bandAlpha));
    g.fillPath(band);
    g.setColour(c.withAlpha(0.55f));
    // The peak hairline is drawn before the RMS line, so the RMS line stays on top.
    g.strokePath(linePath(curve.peak, scale, x0, dx), juce::PathStrokeType(1.0f));
    g.setColour(c);
    g.strokePath(linePath(curve.rms, scale, x0, dx), juce::PathStrokeType(rmsWidth));
}

// Per column the deepest reading of the blocks that start in it, or else the reading of the
// block that covers it.
ReductionColumns reductionColumns(const std::vector<MeterReading>& meters, double seconds,
                                  int columns)
{
    // Both vectors start at zero, which every column keeps when there are no readings.
    ReductionColumns result{std::vector<float>(static_cast<size_t>(columns), 0.0f),
                            std::vector<float>(static_cast<size_t>(columns), 0.0f)};
    size_t reading = 0;
    for (int c = 0; c < columns && !meters.empty(); ++c)
    {
        const double start = seconds * c / columns;
        const double end = seconds * (c + 1) / columns;
        // Readings are taken in time order. This advances to the last reading that starts at or
        // before the column's start, and never moves back, so the whole pass is linear.
        while (reading + 1 < meters.size() && meters[reading + 1].seconds <= start)
            ++reading;
        float cl = meters[reading].cleanReductionDb;
        float gr = meters[reading].gainReductionDb;
        // Readings that start inside the column raise it to the deepest one, so a dip shorter than
        // a column is not lost. E.g. with readings at 0, 0.5 and 1.0 s over 2 s in 4 columns,
        // column 1 (0.5–1.0 s) takes reading 1, because reading 2 starts at its end.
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
    const auto& strip = scale.area;
    juce::Path area;
    juce::Path edge;
    // The shape starts and ends on the strip's top edge, so it hangs down from there.
    area.startNewSubPath(strip.getX(), strip.getY());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float x = strip.getX() + (static_cast<float>(i) + 0.5f) * dx;
        // The value is negated, so a larger reduction hangs lower on the scale.
        const float y = scale.y(-values[i]);
        area.lineTo(x, y);
        // Anything up to 0.05 dB counts as nothing taken away. The outline starts a new piece
        // where a reduction begins and runs one point past its end, back up to the top.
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

// Power averaged over about a sixth of an octave around each display frequency, with
// Gaussian weights so that the curve stays smooth where bins are wider than that.
std::vector<float> smoothedSpectrum(const SpectrumAverage& spectrum,
                                    const std::vector<double>& frequencies)
{
    const auto& db = spectrum.levelsDb();
    std::vector<double> power(db.size());
    // Averaging is done in power, not in dB, so each bin weighs by its energy.
    for (size_t b = 0; b < db.size(); ++b)
        power[b] = std::pow(10.0, db[b] / 10.0);
    // Bin 1's frequency serves as the bin spacing.
    const double binWidth = spectrum.binFrequency(1);
    std::vector<float> result;
    for (double f : frequencies)
    {
        // The Gaussian's width is 5% of the frequency but never under 0.6 bins, so at low
        // frequencies several bins still share the weight. E.g. with 10 Hz bins, 100 Hz gets sigma
        // 6 Hz and 1 kHz gets 50 Hz.
        const double sigma = std::max(0.6 * binWidth, 0.05 * f);
        // Bins within three sigma are summed, skipping bin 0 and clamped to the last bin.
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
        // Dividing by the summed weights normalises the average. The small offsets keep log10
        // finite, so a range with no bins reads −200 dB.
        result.push_back(
            static_cast<float>(10.0 * std::log10(sum / std::max(weights, 1e-12) + 1e-20)));
    }
    return result;
}

// The frequencies the curves are drawn at: one every two pixels, evenly spaced in log.
std::vector<double> displayFrequencies(const FrequencyAxis& axis)
{
    std::vector<double> frequencies;
    // An area 800 px wide gives 400 steps and 401 frequencies, the first at lowest and the last at
    // highest.
    const int points = static_cast<int>(axis.area.getWidth() / 2.0f);
    for (int i = 0; i <= points; ++i)
        frequencies.push_back(
            axis.lowest * std::pow(axis.highest / axis.lowest, static_cast<double>(i) / points));
    return frequencies;
}

juce::Path frequencyPath(const std::vector<float>& values, const std::vector<double>& frequencies,
                         const FrequencyAxis& axis, const Scale& scale)
{
    // Points land at the log-axis x of each frequency, so frequencies needs at least as many
    // entries as values.
    return pathThrough(values, scale, [&](size_t i) { return axis.x(frequencies[i]); });
}

// A curve's area down to the bottom of its plot, fading downwards.
void fillBelow(juce::Graphics& g, const juce::Path& line, const FrequencyAxis& axis,
               const Scale& scale, juce::Colour c, float alpha)
{
    // The path runs on from the line's last point to the bottom-right and then the bottom-left
    // corner, so the line has to run left to right across the axis.
    juce::Path area(line);
    area.lineTo(axis.area.getRight(), scale.area.getBottom());
    area.lineTo(axis.area.getX(), scale.area.getBottom());
    area.closeSubPath();
    // The fill fades from alpha at the plot's top to transparent at its bottom, whatever the
    // curve's height.
    g.setGradientFill(juce::ColourGradient(c.withAlpha(alpha), 0.0f, scale.area.getY(),
                                           c.withAlpha(0.0f), 0.0f, scale.area.getBottom(), false));
    g.fillPath(area);
}

void drawFigureCard(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption,
                    const juce::String& value, const juce::String& unit, const juce::String& detail,
                    juce::Colour accent)
{
    // The empty title leaves just the panel, because the card draws its own text.
    drawPanel(g, area, {});
    g.setColour(accent);
    // A 3 px accent bar runs down the left side, 14 px in from the top and bottom.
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
    // The unit starts 6 px after the value's measured width and is trimmed 8 px from the top, so
    // it sits lower than the large figure.
    const float valueWidth = static_cast<float>(big.getStringWidth(value)) + 6.0f;
    g.drawText(value, valueLine.removeFromLeft(valueWidth), juce::Justification::centredLeft);
    g.setColour(accent);
    g.setFont(font(14.0f, true));
    g.drawText(unit, valueLine.withTrimmedTop(8.0f), juce::Justification::centredLeft);

    g.setColour(colour::textDim);
    g.setFont(font(13.0f));
    // The detail takes whatever height is left below the value line.
    g.drawText(detail, content, juce::Justification::centredLeft);
}

namespace
{

// The editor's colour for each control, so the chips read like the plug-in's panel.
juce::Colour settingColour(const SettingLabel& setting)
{
    if (!setting.parameter)
        return colour::textDim; // the tempo
    // Parameters not listed here take the output colour.
    switch (*setting.parameter)
    {
    case cdv::Parameter::ns1:
    case cdv::Parameter::leveler:
        return colour::cleanup;
    case cdv::Parameter::quality:
    case cdv::Parameter::aggression:
        return colour::reduction;
    default:
        return colour::output;
    }
}

} // namespace

void fillBackground(juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // A radial gradient centred 30% across the top edge, reaching the background colour 0.7 of the
    // height down.
    g.setGradientFill(juce::ColourGradient(colour::backgroundGlow, bounds.getWidth() * 0.3f, 0.0f,
                                           colour::background, bounds.getWidth() * 0.3f,
                                           bounds.getHeight() * 0.7f, true));
    g.fillRect(bounds);
}

void drawTitleBlock(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& brand,
                    const juce::String& title, const juce::String& subtitle)
{
    // The block stacks an 18 px brand line, a 4 px gap, a 44 px title and a 22 px subtitle, 88 px
    // in all.
    g.setColour(colour::cleanup);
    g.setFont(font(12.5f, true, 0.3f));
    g.drawText(brand, area.removeFromTop(18.0f), juce::Justification::centredLeft);
    area.removeFromTop(4.0f);
    g.setColour(colour::text);
    g.setFont(font(34.0f, true));
    g.drawText(title, area.removeFromTop(44.0f), juce::Justification::centredLeft);
    g.setColour(colour::textDim);
    g.setFont(font(15.0f));
    g.drawText(subtitle, area.removeFromTop(22.0f), juce::Justification::centredLeft);
}

void drawSettingChips(juce::Graphics& g, float right, float top,
                      const std::vector<SettingLabel>& settings)
{
    const auto valueFont = font(13.0f, true);
    const auto labelFont = font(13.0f);
    std::vector<std::vector<SettingLabel>> rows(2);
    // The first row takes the larger half; e.g. five settings give rows of three and two.
    const size_t half = (settings.size() + 1) / 2;
    for (size_t i = 0; i < settings.size(); ++i)
        rows[i < half ? 0 : 1].push_back(settings[i]);
    float y = top;
    for (const auto& row : rows)
    {
        float x = right;
        // Each row is laid out leftwards from `right`, in reverse, so the chips read left to right
        // in the given order.
        for (auto it = row.rbegin(); it != row.rend(); ++it)
        {
            const auto label = utf8(it->label);
            const auto value = utf8(it->value);
            const float lw = static_cast<float>(labelFont.getStringWidth(label));
            const float vw = static_cast<float>(valueFont.getStringWidth(value));
            // A chip is label plus value plus 40 px: 23 px before the label (with the 6 px colour
            // dot at 11 px), 6 px between label and value, and 11 px after the value.
            const float w = lw + vw + 40.0f;
            const juce::Rectangle<float> chip(x - w, y, w, 28.0f);
            g.setColour(colour::panelTop);
            g.fillRoundedRectangle(chip, 14.0f);
            g.setColour(colour::outline);
            g.drawRoundedRectangle(chip.reduced(0.5f), 14.0f, 1.0f);
            g.setColour(settingColour(*it));
            g.fillEllipse(chip.getX() + 11.0f, chip.getCentreY() - 3.0f, 6.0f, 6.0f);
            g.setColour(colour::textDim);
            g.setFont(labelFont);
            g.drawText(label, chip.withTrimmedLeft(23.0f).withWidth(lw + 2.0f),
                       juce::Justification::centredLeft);
            g.setColour(colour::text);
            g.setFont(valueFont);
            g.drawText(value, chip.withTrimmedLeft(29.0f + lw).withWidth(vw + 4.0f),
                       juce::Justification::centredLeft);
            // 8 px between chips; rows are 36 px apart for 28 px chips.
            x -= w + 8.0f;
        }
        y += 36.0f;
    }
}

float reductionRange(float deepestDb)
{
    // Returns the first range that holds the depth; e.g. 10 dB gives 12 and 50 dB gives 60.
    for (float r : {6.0f, 12.0f, 24.0f, 48.0f})
        if (deepestDb <= r)
            return r;
    return 60.0f;
}

void drawFrequencyLines(juce::Graphics& g, const FrequencyAxis& axis, juce::Rectangle<float> area)
{
    // Decades start at 10 Hz, so nothing below 10 Hz is drawn. Multiples outside the axis range
    // are skipped, e.g. 10 Hz on an axis that starts at 20 Hz.
    for (double decade = 10.0; decade <= axis.highest; decade *= 10.0)
        for (int m = 1; m <= 9; ++m)
        {
            const double f = decade * m;
            if (f < axis.lowest || f > axis.highest)
                continue;
            const bool labelled = m == 1 || m == 2 || m == 5;
            g.setColour(labelled ? colour::gridMajor : colour::gridMinor);
            g.drawVerticalLine(static_cast<int>(std::lround(axis.x(f))), area.getY(),
                               area.getBottom());
        }
}

void drawFrequencyLabels(juce::Graphics& g, const FrequencyAxis& axis, float y, float fontSize)
{
    g.setColour(colour::textDim);
    g.setFont(font(fontSize));
    for (double decade = 10.0; decade <= axis.highest; decade *= 10.0)
        for (int m : {1, 2, 5})
        {
            const double f = decade * m;
            if (f < axis.lowest || f > axis.highest)
                continue;
            const float x = axis.x(f);
            // Kilohertz labels use integer division, so 2000 Hz reads 2k and 20000 Hz reads 20k.
            const juce::String label = f >= 1000.0
                                           ? juce::String(static_cast<int>(f / 1000.0)) + "k"
                                           : juce::String(static_cast<int>(f));
            g.drawText(label, juce::Rectangle<float>(x - 30.0f, y, 60.0f, fontSize + 4.0f),
                       juce::Justification::centred);
        }
}

void drawChangeCurve(juce::Graphics& g, const std::vector<float>& delta,
                     const std::vector<double>& frequencies, const FrequencyAxis& axis,
                     const Scale& change, float lineWidth)
{
    const auto deltaPath = frequencyPath(delta, frequencies, axis, change);
    juce::Path deltaArea(deltaPath);
    // The area closes along the 0 dB line, so boosts fill down to it and cuts fill up to it.
    deltaArea.lineTo(axis.area.getRight(), change.y(0.0f));
    deltaArea.lineTo(axis.area.getX(), change.y(0.0f));
    deltaArea.closeSubPath();
    g.saveState();
    // The clip keeps the fill and the stroke inside the change plot; saveState and restoreState
    // limit the clip to this curve.
    g.reduceClipRegion(change.area.toNearestInt());
    g.setColour(colour::output.withAlpha(0.18f));
    g.fillPath(deltaArea);
    g.setColour(colour::output.interpolatedWith(colour::text, 0.3f));
    g.strokePath(deltaPath, juce::PathStrokeType(lineWidth));
    g.restoreState();
}

} // namespace cdvrender::plot
