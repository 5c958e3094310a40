/*
 * Draws the comparison sheet's header and the summary band beneath it. The band holds a left
 * column with the dry take's loudness and a key to the card colours, followed by four bar charts
 * comparing voicings on loudness, match gain, clean-up and gain reduction. drawSummary collects
 * one optional value per entry, leaving a gap where a figure was not measured, chooses each
 * chart's range, and passes a BarChart to drawBarChart.
 */
#include "SheetSummary.h"

#include "PlotDrawing.h"
#include "SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cdvrender::sheet
{

using namespace plot;

namespace
{

void drawKeyLine(juce::Graphics& g, juce::Rectangle<float> line, juce::Colour c,
                 const juce::String& text)
{
    g.setColour(c);
    // A 16 by 6 pill in the line's colour, with the text starting 26 px from the left.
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
    // The key is a two-by-two grid: two rows, each split into two halves.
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
    // top and bottom are the scale's ends in the chart's unit; base is where every bar starts.
    float top;
    float bottom;
    float base;
    std::vector<std::optional<float>> values;
    std::vector<int> voicings;
    std::optional<float> reference; // a dashed line across the chart
    // When set, positive labels on the axis and on the bars get a plus sign.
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
    // Example: values -20 and -14 with base -24 and step 6 give lo = -24 and hi = 6 × ceil(-2.33 +
    // 0.15) = -12. That is a 12-unit span, so minimumSpan 12 leaves it unchanged. The pair comes
    // back as {top, bottom}.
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
    // The base gets a line only when it lies strictly inside the range; otherwise the midpoint is
    // used, as for loudness, whose base is its bottom.
    lines.push_back(chart.base > chart.bottom && chart.base < chart.top
                        ? chart.base
                        : 0.5f * (chart.top + chart.bottom));
    g.setFont(font(12.0f));
    for (float db : lines)
    {
        const float y = scale.y(db);
        // The base line is picked out by exact equality with the base value.
        g.setColour(db == chart.base ? colour::gridMajor.brighter(0.35f) : colour::gridMajor);
        g.drawHorizontalLine(static_cast<int>(std::lround(y)), inner.getX(), inner.getRight());
        g.setColour(colour::textDim);
        const auto label = (chart.signedValues && db > 0.0f ? "+" : "") + fixed(db, 0);
        g.drawText(label, juce::Rectangle<float>(inner.getX() - 48.0f, y - 8.0f, 40.0f, 16.0f),
                   juce::Justification::centredRight);
    }

    // Slots are sized for a full set of cards, so each voicing's bar stays in the same place
    // however many entries there are.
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
        // A missing value shows "-" just above the base, with no bar.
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
        // Values at or above the base are labelled above their bar; lower values are labelled
        // below it.
        const bool above = *value >= chart.base;
        const float textY = above ? bar.getY() - 16.0f : bar.getBottom() + 2.0f;
        const auto text = chart.signedValues ? signedText(*value) : fixed(*value, 1);
        g.drawText(text, juce::Rectangle<float>(centre - slot / 2.0f, textY, slot, 14.0f),
                   juce::Justification::centred);
    }

    // The reference is drawn after the bars, so its dashes lie on top of them.
    if (chart.reference)
    {
        const float y = scale.y(*chart.reference);
        const float dashes[] = {6.0f, 4.0f};
        g.setColour(colour::input);
        g.drawDashedLine(juce::Line<float>(inner.getX(), y, inner.getRight(), y), dashes, 2, 1.5f);
    }
}

} // namespace

void drawHeader(juce::Graphics& g, juce::Rectangle<float> area, const SheetCaption& caption)
{
    drawTitleBlock(g, area, juce::String::fromUTF8("CINDERVALE  \xc2\xb7  VOICING COMPARISON"),
                   utf8(caption.title), utf8(caption.subtitle));
    drawSettingChips(g, area.getRight(), area.getY() + 18.0f, caption.settings);
}

void drawSummary(juce::Graphics& g, juce::Rectangle<float> area,
                 const std::vector<SheetEntry>& entries, const std::vector<EntryFigures>& figures,
                 const SheetCaption& caption)
{
    drawDryColumn(g, area.removeFromLeft(kDryColumnWidth), caption.dry);
    area.removeFromLeft(kGap);

    // All these vectors are filled in entry order and share indices with voicings.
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

    // Four chart panels and three gaps share the remaining width; next hands them out from the
    // left.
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
    // The floor is the quietest of the renders, the dry take and 0, minus 3 and rounded down to 6
    // LUFS: a quietest value of -23 gives 6 × floor(-4.33) = -30.
    float floor = 0.0f;
    for (const auto& v : withDry)
        if (v)
            floor = std::min(floor, *v);
    floor = 6.0f * std::floor((floor - 3.0f) / 6.0f);
    // The dry take is included in the range so its dashed line stays inside the chart; the bars
    // grow up from the floor.
    const auto [loudTop, loudBottom] = barRange(withDry, floor, 6.0f, 12.0f);
    drawBarChart(g, next(),
                 {"LOUDNESS", "LUFS before matching; dashed: the dry take", colour::output, loudTop,
                  loudBottom, loudBottom, loudness, voicings, dry, false});

    float widest = 3.0f;
    for (const auto& v : match)
        if (v)
            widest = std::max(widest, std::fabs(*v));
    // The match chart is symmetric and at least ±6 dB: a widest gain of 4.2 dB gives 3 ×
    // ceil(1.55) = 6.
    widest = 3.0f * std::ceil(widest / 3.0f + 0.15f);
    drawBarChart(g, next(),
                 {"MATCH GAIN", "dB applied to meet the dry take", colour::text, widest, -widest,
                  0.0f, match, voicings, std::nullopt, true});

    // Clean-up and gain reduction bars grow from 0 in 3 dB steps, with at least 6 dB of span.
    const auto [cleanTop, cleanBottom] = barRange(cleanup, 0.0f, 3.0f, 6.0f);
    drawBarChart(g, next(),
                 {"CLEAN-UP", "dB removed on average (NS1)", colour::cleanup, cleanTop, cleanBottom,
                  0.0f, cleanup, voicings, std::nullopt, false});
    const auto [reductionTop, reductionBottom] = barRange(reduction, 0.0f, 3.0f, 6.0f);
    drawBarChart(g, next(),
                 {"GAIN REDUCTION", "dB on average (leveler and compressor)", colour::reduction,
                  reductionTop, reductionBottom, 0.0f, reduction, voicings, std::nullopt, false});
}

} // namespace cdvrender::sheet
