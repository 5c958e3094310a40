#include "ComparisonSheet.h"

#include "PlotDrawing.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cdvrender
{
namespace
{

using namespace plot;

constexpr float kMarginX = 36.0f;
constexpr float kMarginY = 28.0f;
constexpr float kHeaderHeight = 92.0f;
constexpr float kSummaryHeight = 184.0f;
constexpr float kGap = 16.0f;
constexpr float kDryColumnWidth = 330.0f;

// Inside a card, from the top.
constexpr float kCardPadX = 18.0f;
constexpr float kCardPadTop = 14.0f;
constexpr float kCardTitleHeight = 26.0f;
constexpr float kCardFiguresHeight = 42.0f;
constexpr float kAxisLabelWidth = 44.0f;
constexpr float kSubTitleHeight = 24.0f;
constexpr float kToneHeight = 96.0f;
constexpr float kLabelLineHeight = 20.0f;
constexpr float kLevelHeight = 92.0f;
constexpr float kStripHeight = 24.0f;

// The level plot's range, the same on every card.
constexpr float kLevelTopDb = 0.0f;
constexpr float kLevelBottomDb = -96.0f;

struct CardLayout
{
    juce::Rectangle<float> card;
    juce::Rectangle<float> title;
    juce::Rectangle<float> figures;
    juce::Rectangle<float> tone;
    juce::Rectangle<float> levels;
    juce::Rectangle<float> strip;
};

juce::Rectangle<float> gridArea()
{
    return juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(kSheetWidth),
                                  static_cast<float>(kSheetHeight))
        .reduced(kMarginX, kMarginY)
        .withTrimmedTop(kHeaderHeight + kGap + kSummaryHeight + kGap);
}

CardLayout cardLayout(int index)
{
    const auto grid = gridArea();
    const float width = (grid.getWidth() - (kSheetColumns - 1) * kGap) / kSheetColumns;
    const float height = (grid.getHeight() - (kSheetRows - 1) * kGap) / kSheetRows;
    const int column = index % kSheetColumns;
    const int row = index / kSheetColumns;
    CardLayout layout;
    layout.card = {grid.getX() + static_cast<float>(column) * (width + kGap),
                   grid.getY() + static_cast<float>(row) * (height + kGap), width, height};
    auto inner = layout.card.reduced(kCardPadX, 0.0f).withTrimmedTop(kCardPadTop);
    layout.title = inner.removeFromTop(kCardTitleHeight);
    inner.removeFromTop(6.0f);
    layout.figures = inner.removeFromTop(kCardFiguresHeight);
    inner.removeFromLeft(kAxisLabelWidth);
    inner.removeFromTop(kSubTitleHeight);
    layout.tone = inner.removeFromTop(kToneHeight);
    inner.removeFromTop(kLabelLineHeight);
    inner.removeFromTop(kSubTitleHeight);
    layout.levels = inner.removeFromTop(kLevelHeight);
    inner.removeFromTop(4.0f);
    layout.strip = inner.removeFromTop(kStripHeight);
    return layout;
}

// One entry's figures, with what the sheet needs to know about its signal.
struct EntryFigures
{
    RenderFigures render;
    bool hasInput = false;
    bool hasOutput = false;
    double seconds = 0.0;
};

EntryFigures entryFigures(const SheetEntry& entry)
{
    EntryFigures f;
    if (entry.analysis == nullptr)
        return f;
    const auto& a = *entry.analysis;
    f.render = a.figures();
    f.hasInput = f.render.inputRmsDb > kSilenceDb;
    f.hasOutput = f.render.outputRmsDb > kSilenceDb;
    f.seconds = a.sampleRate > 0.0 ? static_cast<double>(a.outputSamples) / a.sampleRate : 0.0;
    return f;
}

bool spectraReady(const RenderAnalysis& a)
{
    const auto bins = static_cast<size_t>(a.inputSpectrum.numBins());
    return a.inputSpectrum.levelsDb().size() == bins && a.outputSpectrum.levelsDb().size() == bins;
}

// Output minus input per display frequency, when both carry a signal to compare.
std::optional<std::vector<float>> toneChange(const SheetEntry& entry, const EntryFigures& f,
                                             const std::vector<double>& frequencies)
{
    if (entry.analysis == nullptr || !f.hasInput || !f.hasOutput || !spectraReady(*entry.analysis))
        return std::nullopt;
    const auto in = smoothedSpectrum(entry.analysis->inputSpectrum, frequencies);
    auto delta = smoothedSpectrum(entry.analysis->outputSpectrum, frequencies);
    for (size_t i = 0; i < delta.size(); ++i)
        delta[i] -= in[i];
    return delta;
}

// The axes every card shares, so that the cards compare at a glance.
struct SharedAxes
{
    double seconds = 1e-3;
    double highestFrequency = 20000.0;
    float changeRangeDb = 6.0f;
    float reductionRangeDb = 6.0f;
};

bool finite(double value)
{
    return std::isfinite(value);
}

juce::String lufsText(double value)
{
    return finite(value) ? fixed(static_cast<float>(value), 1) : juce::String("-inf");
}

juce::String signedText(double value)
{
    const auto text = fixed(static_cast<float>(value), 1);
    return value >= 0.05 ? "+" + text : text;
}

juce::String numberText(int voicing)
{
    return juce::String(voicing).paddedLeft('0', 2);
}

// A loudness range is only meaningful for a signal that has a loudness.
juce::String rangeText(const LoudnessFigures& loudness)
{
    return finite(loudness.integratedLufs) && finite(loudness.rangeLu)
               ? fixed(static_cast<float>(loudness.rangeLu), 1)
               : juce::String("-");
}

// --- The header and the summary ---------------------------------------------------------

void drawHeader(juce::Graphics& g, juce::Rectangle<float> area, const SheetCaption& caption)
{
    drawTitleBlock(g, area, juce::String::fromUTF8("CINDERVALE  \xc2\xb7  VOICING COMPARISON"),
                   utf8(caption.title), utf8(caption.subtitle));
    drawSettingChips(g, area.getRight(), area.getY() + 18.0f, caption.settings);
}

void drawKeyLine(juce::Graphics& g, juce::Rectangle<float> line, juce::Colour c,
                 const juce::String& text)
{
    g.setColour(c);
    g.fillRoundedRectangle(line.getX(), line.getCentreY() - 3.0f, 16.0f, 6.0f, 3.0f);
    g.setColour(colour::text.withAlpha(0.85f));
    g.setFont(font(13.0f));
    g.drawText(text, line.withTrimmedLeft(26.0f), juce::Justification::centredLeft);
}

// The dry take's loudness, which every render is matched to, and how to read the cards.
void drawDryColumn(juce::Graphics& g, juce::Rectangle<float> area, const LoudnessFigures& dry)
{
    drawFigureCard(g, area.removeFromTop(96.0f), "DRY TAKE", lufsText(dry.integratedLufs), "LUFS",
                   "range " + rangeText(dry) + " LU   \xc2\xb7   peak " + lufsText(dry.truePeakDb) +
                       " dBTP",
                   colour::input);
    area.removeFromTop(kGap);
    drawPanel(g, area, "ON EVERY CARD");
    auto lines = area.reduced(18.0f, 10.0f).withTrimmedTop(26.0f);
    const float h = lines.getHeight() / 2.0f;
    auto first = lines.removeFromTop(h);
    auto second = lines;
    const float w = first.getWidth() / 2.0f;
    drawKeyLine(g, first.removeFromLeft(w), colour::input, "the dry take");
    drawKeyLine(g, first, colour::output, "the render");
    drawKeyLine(g, second.removeFromLeft(w), colour::cleanup, "clean-up (NS1)");
    drawKeyLine(g, second, colour::reduction, "leveler");
}

// A bar chart of one figure per voicing, bars growing from `base`; missing values are left out.
struct BarChart
{
    juce::String title;
    juce::String unit;
    juce::Colour colour;
    float top;
    float bottom;
    float base;
    std::vector<std::optional<float>> values;
    std::vector<int> voicings;
    std::optional<float> reference; // a dashed line across the chart
    bool signedValues = false;
};

// A range for bars of `values` that starts from `base`: rounded out to `step` with room above.
std::pair<float, float> barRange(const std::vector<std::optional<float>>& values, float base,
                                 float step, float minimumSpan)
{
    float lo = base;
    float hi = base;
    for (const auto& v : values)
        if (v)
        {
            lo = std::min(lo, *v);
            hi = std::max(hi, *v);
        }
    lo = step * std::floor(lo / step);
    hi = step * std::ceil(hi / step + 0.15f);
    if (hi - lo < minimumSpan)
        hi = lo + minimumSpan;
    return {hi, lo};
}

void drawBarChart(juce::Graphics& g, juce::Rectangle<float> panel, const BarChart& chart)
{
    drawPanel(g, panel, chart.title, chart.unit);
    auto inner = panel.reduced(18.0f, 0.0f).withTrimmedTop(48.0f).withTrimmedBottom(30.0f);
    inner.removeFromLeft(38.0f);
    const Scale scale{chart.top, chart.bottom, inner};

    // Three labelled lines: both ends and the base (or the middle).
    std::vector<float> lines{chart.top, chart.bottom};
    lines.push_back(chart.base > chart.bottom && chart.base < chart.top
                        ? chart.base
                        : 0.5f * (chart.top + chart.bottom));
    g.setFont(font(12.0f));
    for (float db : lines)
    {
        const float y = scale.y(db);
        g.setColour(db == chart.base ? colour::gridMajor.brighter(0.35f) : colour::gridMajor);
        g.drawHorizontalLine(static_cast<int>(std::lround(y)), inner.getX(), inner.getRight());
        g.setColour(colour::textDim);
        const auto label = (chart.signedValues && db > 0.0f ? "+" : "") + fixed(db, 0);
        g.drawText(label, juce::Rectangle<float>(inner.getX() - 48.0f, y - 8.0f, 40.0f, 16.0f),
                   juce::Justification::centredRight);
    }

    const float slot = inner.getWidth() / static_cast<float>(kSheetCards);
    const float barWidth = slot * 0.62f;
    for (size_t i = 0; i < chart.values.size(); ++i)
    {
        const float centre = inner.getX() + (static_cast<float>(i) + 0.5f) * slot;
        g.setColour(colour::textDim);
        g.setFont(font(12.0f, true));
        g.drawText(
            numberText(chart.voicings[i]),
            juce::Rectangle<float>(centre - slot / 2.0f, inner.getBottom() + 8.0f, slot, 16.0f),
            juce::Justification::centred);
        const auto& value = chart.values[i];
        if (!value)
        {
            g.drawText("-",
                       juce::Rectangle<float>(centre - slot / 2.0f, scale.y(chart.base) - 18.0f,
                                              slot, 16.0f),
                       juce::Justification::centred);
            continue;
        }
        const float y0 = scale.y(chart.base);
        const float y1 = scale.y(*value);
        const auto bar = juce::Rectangle<float>(centre - barWidth / 2.0f, std::min(y0, y1),
                                                barWidth, std::max(1.5f, std::fabs(y1 - y0)));
        g.setGradientFill(juce::ColourGradient(chart.colour.withAlpha(0.85f), 0.0f, bar.getY(),
                                               chart.colour.withAlpha(0.35f), 0.0f, bar.getBottom(),
                                               false));
        g.fillRoundedRectangle(bar, 2.5f);
        g.setColour(colour::text.withAlpha(0.9f));
        g.setFont(font(11.5f));
        const bool above = *value >= chart.base;
        const float textY = above ? bar.getY() - 16.0f : bar.getBottom() + 2.0f;
        const auto text = chart.signedValues ? signedText(*value) : fixed(*value, 1);
        g.drawText(text, juce::Rectangle<float>(centre - slot / 2.0f, textY, slot, 14.0f),
                   juce::Justification::centred);
    }

    if (chart.reference)
    {
        const float y = scale.y(*chart.reference);
        const float dashes[] = {6.0f, 4.0f};
        g.setColour(colour::input);
        g.drawDashedLine(juce::Line<float>(inner.getX(), y, inner.getRight(), y), dashes, 2, 1.5f);
    }
}

void drawSummary(juce::Graphics& g, juce::Rectangle<float> area,
                 const std::vector<SheetEntry>& entries, const std::vector<EntryFigures>& figures,
                 const SheetCaption& caption)
{
    drawDryColumn(g, area.removeFromLeft(kDryColumnWidth), caption.dry);
    area.removeFromLeft(kGap);

    std::vector<int> voicings;
    std::vector<std::optional<float>> loudness, match, cleanup, reduction;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const bool measured = finite(e.loudness.integratedLufs);
        voicings.push_back(e.voicing);
        loudness.push_back(measured
                               ? std::optional<float>(static_cast<float>(e.loudness.integratedLufs))
                               : std::nullopt);
        match.push_back(measured && finite(e.matchGainDb)
                            ? std::optional<float>(static_cast<float>(e.matchGainDb))
                            : std::nullopt);
        const bool metered = e.analysis != nullptr && !e.analysis->meters.empty();
        cleanup.push_back(metered ? std::optional<float>(figures[i].render.cleanupAvgDb)
                                  : std::nullopt);
        reduction.push_back(metered ? std::optional<float>(figures[i].render.gainReductionAvgDb)
                                    : std::nullopt);
    }

    const float width = (area.getWidth() - 3.0f * kGap) / 4.0f;
    auto next = [&]
    {
        auto panel = area.removeFromLeft(width);
        area.removeFromLeft(kGap);
        return panel;
    };

    // Loudness bars stand on a floor under the quietest, with the dry take as a dashed line.
    const std::optional<float> dry =
        finite(caption.dry.integratedLufs)
            ? std::optional<float>(static_cast<float>(caption.dry.integratedLufs))
            : std::nullopt;
    auto withDry = loudness;
    withDry.push_back(dry);
    float floor = 0.0f;
    for (const auto& v : withDry)
        if (v)
            floor = std::min(floor, *v);
    floor = 6.0f * std::floor((floor - 3.0f) / 6.0f);
    const auto [loudTop, loudBottom] = barRange(withDry, floor, 6.0f, 12.0f);
    drawBarChart(g, next(),
                 {"LOUDNESS", "LUFS before matching; dashed: the dry take", colour::output, loudTop,
                  loudBottom, loudBottom, loudness, voicings, dry, false});

    float widest = 3.0f;
    for (const auto& v : match)
        if (v)
            widest = std::max(widest, std::fabs(*v));
    widest = 3.0f * std::ceil(widest / 3.0f + 0.15f);
    drawBarChart(g, next(),
                 {"MATCH GAIN", "dB applied to meet the dry take", colour::text, widest, -widest,
                  0.0f, match, voicings, std::nullopt, true});

    const auto [cleanTop, cleanBottom] = barRange(cleanup, 0.0f, 3.0f, 6.0f);
    drawBarChart(g, next(),
                 {"CLEAN-UP", "dB removed on average (NS1)", colour::cleanup, cleanTop, cleanBottom,
                  0.0f, cleanup, voicings, std::nullopt, false});
    const auto [reductionTop, reductionBottom] = barRange(reduction, 0.0f, 3.0f, 6.0f);
    drawBarChart(g, next(),
                 {"GAIN REDUCTION", "dB on average (leveler and compressor)", colour::reduction,
                  reductionTop, reductionBottom, 0.0f, reduction, voicings, std::nullopt, false});
}

// --- The cards -----------------------------------------------------------------------------

SharedAxes sharedAxes(const std::vector<SheetEntry>& entries,
                      const std::vector<EntryFigures>& figures)
{
    SharedAxes axes;
    float deepest = 0.0f;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto* a = entries[i].analysis;
        if (a == nullptr)
            continue;
        axes.seconds = std::max(axes.seconds, figures[i].seconds);
        if (a->sampleRate > 0.0)
            axes.highestFrequency = std::min(axes.highestFrequency, a->sampleRate * 0.5);
        for (const auto& m : a->meters)
            deepest = std::max({deepest, m.cleanReductionDb, m.gainReductionDb});
    }
    axes.highestFrequency = std::max(axes.highestFrequency, 40.0);
    axes.reductionRangeDb = reductionRange(deepest);

    const FrequencyAxis axis{20.0, axes.highestFrequency, cardLayout(0).tone};
    const auto frequencies = displayFrequencies(axis);
    float widest = 0.0f;
    for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(kSheetCards); ++i)
        if (const auto delta = toneChange(entries[i], figures[i], frequencies))
            for (float d : *delta)
                widest = std::max(widest, std::fabs(d));
    axes.changeRangeDb = widest > 12.0f ? 24.0f : widest > 6.0f ? 12.0f : 6.0f;
    return axes;
}

void drawNote(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& note)
{
    g.setColour(colour::textDim);
    g.setFont(font(13.0f));
    g.drawText(note, area, juce::Justification::centred);
}

void drawCardTitle(juce::Graphics& g, juce::Rectangle<float> line, const SheetEntry& entry)
{
    const auto number = numberText(entry.voicing);
    const auto badge = line.removeFromLeft(40.0f).withSizeKeepingCentre(40.0f, 24.0f);
    g.setColour(colour::cleanup.withAlpha(0.12f));
    g.fillRoundedRectangle(badge, 6.0f);
    g.setColour(colour::cleanup.withAlpha(0.7f));
    g.drawRoundedRectangle(badge.reduced(0.5f), 6.0f, 1.0f);
    g.setColour(colour::cleanup);
    g.setFont(font(14.0f, true));
    g.drawText(number, badge, juce::Justification::centred);
    line.removeFromLeft(12.0f);
    g.setColour(colour::text);
    g.setFont(font(19.0f, true));
    g.drawFittedText(utf8(entry.name), line.toNearestInt(), juce::Justification::centredLeft, 1,
                     0.8f);
}

// The figures row: a caption above each value, the value in its trace's colour.
void drawCardFigures(juce::Graphics& g, juce::Rectangle<float> row, const SheetEntry& entry,
                     const EntryFigures& f)
{
    const bool metered = entry.analysis != nullptr && !entry.analysis->meters.empty();
    const bool loud = finite(entry.loudness.integratedLufs);
    struct Cell
    {
        const char* caption;
        juce::String value;
        const char* unit;
        juce::Colour colour;
    };
    const Cell cells[] = {
        {"LOUDNESS", lufsText(entry.loudness.integratedLufs), "LUFS", colour::output},
        {"RANGE", rangeText(entry.loudness), "LU", colour::text},
        {"TRUE PEAK", lufsText(entry.loudness.truePeakDb), "dBTP", colour::text},
        {"MATCH", loud && finite(entry.matchGainDb) ? signedText(entry.matchGainDb) : "-", "dB",
         colour::text},
        {"CLEAN-UP", metered ? fixed(f.render.cleanupAvgDb, 1) : "-", "dB", colour::cleanup},
        {"GAIN RED.", metered ? fixed(f.render.gainReductionAvgDb, 1) : "-", "dB",
         colour::reduction},
    };
    const float width = row.getWidth() / static_cast<float>(std::size(cells));
    const auto valueFont = font(18.0f, true);
    for (const auto& cell : cells)
    {
        auto box = row.removeFromLeft(width);
        g.setColour(colour::textDim);
        g.setFont(font(10.5f, true, 0.12f));
        g.drawText(cell.caption, box.removeFromTop(15.0f), juce::Justification::centredLeft);
        g.setColour(cell.colour);
        g.setFont(valueFont);
        const float vw = static_cast<float>(valueFont.getStringWidth(cell.value)) + 4.0f;
        g.drawText(cell.value, box.removeFromLeft(vw), juce::Justification::centredLeft);
        g.setColour(colour::textDim);
        g.setFont(font(11.5f));
        g.drawText(cell.unit, box.withTrimmedTop(5.0f), juce::Justification::centredLeft);
    }
}

void drawCardToneChange(juce::Graphics& g, const CardLayout& layout, const SheetEntry& entry,
                        const EntryFigures& f, const SharedAxes& axes)
{
    drawSubTitle(g, "TONE CHANGE", layout.tone, 140.0f);
    g.setColour(colour::textDim);
    g.setFont(font(12.0f));
    g.drawText("output minus input, dB",
               juce::Rectangle<float>(layout.tone.getX() + 110.0f, layout.tone.getY() - 22.0f,
                                      260.0f, 16.0f),
               juce::Justification::centredLeft);

    const FrequencyAxis axis{20.0, axes.highestFrequency, layout.tone};
    const Scale change{axes.changeRangeDb, -axes.changeRangeDb, layout.tone};
    drawFrequencyLines(g, axis, layout.tone);
    drawValueGrid(g, change, axes.changeRangeDb, true);
    drawFrequencyLabels(g, axis, layout.tone.getBottom() + 4.0f);

    const auto frequencies = displayFrequencies(axis);
    if (const auto delta = toneChange(entry, f, frequencies))
        drawChangeCurve(g, *delta, frequencies, axis, change, 2.0f);
    else
        drawNote(g, layout.tone.withTrimmedTop(layout.tone.getHeight() * 0.55f),
                 !f.hasInput ? "no input to compare with" : "silent render");
}

void drawCardLevels(juce::Graphics& g, const CardLayout& layout, const SheetEntry& entry,
                    const EntryFigures& f, const SharedAxes& axes)
{
    const auto& plotArea = layout.levels;
    const auto& strip = layout.strip;
    drawSubTitle(g, "LEVEL", plotArea, 80.0f);
    g.setColour(colour::textDim);
    g.setFont(font(12.0f));
    g.drawText(
        "dBFS over time; below: what was taken away",
        juce::Rectangle<float>(plotArea.getX() + 56.0f, plotArea.getY() - 22.0f, 360.0f, 16.0f),
        juce::Justification::centredLeft);

    const Scale levels{kLevelTopDb, kLevelBottomDb, plotArea};
    drawTimeGrid(g, plotArea, axes.seconds);
    drawTimeGrid(g, strip, axes.seconds);
    drawValueGrid(g, levels, 48.0f);
    drawTimeLabels(g, strip, axes.seconds, strip.getBottom() + 4.0f);
    g.setColour(colour::gridMinor.brighter(0.2f));
    g.drawRect(strip, 1.0f);

    if (entry.analysis == nullptr || f.seconds <= 0.0)
    {
        drawNote(g, plotArea, "nothing rendered");
        return;
    }
    const auto& a = *entry.analysis;
    const double share = std::min(1.0, f.seconds / axes.seconds);
    const float usedWidth = plotArea.getWidth() * static_cast<float>(share);
    const int columns = std::max(1, std::min(static_cast<int>(usedWidth), a.output.numWindows()));
    const float dx = usedWidth / static_cast<float>(columns);
    const double inputShare = static_cast<double>(a.inputSamples) /
                              static_cast<double>(std::max<std::int64_t>(1, a.outputSamples));
    const int inputColumns =
        std::clamp(static_cast<int>(std::ceil(inputShare * columns)), 0, columns);

    g.saveState();
    g.reduceClipRegion(plotArea.toNearestInt());
    drawLevelCurve(g, columnsOf(a.input, columns, inputColumns), levels, plotArea.getX(), dx,
                   colour::input, 0.14f, 1.2f);
    drawLevelCurve(g, columnsOf(a.output, columns, columns), levels, plotArea.getX(), dx,
                   colour::output, 0.20f, 1.5f);
    g.restoreState();

    if (a.meters.empty())
        return;
    const Scale reductionScale{0.0f, -axes.reductionRangeDb, strip};
    const auto reduction = reductionColumns(a.meters, f.seconds, columns);
    g.saveState();
    g.reduceClipRegion(strip.toNearestInt());
    drawHangingReduction(g, reduction.clean, reductionScale, dx, colour::cleanup);
    drawHangingReduction(g, reduction.leveler, reductionScale, dx, colour::reduction);
    g.restoreState();
}

void drawCard(juce::Graphics& g, const CardLayout& layout, const SheetEntry& entry,
              const EntryFigures& f, const SharedAxes& axes)
{
    drawPanel(g, layout.card, {});
    drawCardTitle(g, layout.title, entry);
    drawCardFigures(g, layout.figures, entry, f);
    drawCardToneChange(g, layout, entry, f, axes);
    drawCardLevels(g, layout, entry, f, axes);
}

// A card without a voicing keeps its place, so that the grid reads the same on every sheet.
void drawEmptySlot(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float dashes[] = {6.0f, 6.0f};
    g.setColour(colour::outline.withAlpha(0.6f));
    for (const auto& edge : {juce::Line<float>(area.getTopLeft(), area.getTopRight()),
                             juce::Line<float>(area.getTopRight(), area.getBottomRight()),
                             juce::Line<float>(area.getBottomRight(), area.getBottomLeft()),
                             juce::Line<float>(area.getBottomLeft(), area.getTopLeft())})
        g.drawDashedLine(edge, dashes, 2, 1.0f);
}

} // namespace

juce::Rectangle<int> sheetCardBounds(int index)
{
    return cardLayout(index).card.toNearestInt();
}

juce::Rectangle<int> sheetToneChangeBounds(int index)
{
    return cardLayout(index).tone.toNearestInt();
}

juce::Image drawComparisonSheet(const std::vector<SheetEntry>& entries, const SheetCaption& caption)
{
    juce::Image image(juce::Image::ARGB, kSheetWidth, kSheetHeight, true);
    juce::Graphics g(image);
    const auto bounds = image.getBounds().toFloat();
    fillBackground(g, bounds);

    const std::vector<SheetEntry> shown(
        entries.begin(),
        entries.begin() +
            std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(entries.size()), kSheetCards));
    std::vector<EntryFigures> figures;
    for (const auto& e : shown)
        figures.push_back(entryFigures(e));

    auto area = bounds.reduced(kMarginX, kMarginY);
    drawHeader(g, area.removeFromTop(kHeaderHeight), caption);
    area.removeFromTop(kGap);
    drawSummary(g, area.removeFromTop(kSummaryHeight), shown, figures, caption);

    const SharedAxes axes = sharedAxes(shown, figures);
    for (int i = 0; i < kSheetCards; ++i)
    {
        const auto layout = cardLayout(i);
        if (i < static_cast<int>(shown.size()))
            drawCard(g, layout, shown[static_cast<size_t>(i)], figures[static_cast<size_t>(i)],
                     axes);
        else
            drawEmptySlot(g, layout.card);
    }
    return image;
}

} // namespace cdvrender
