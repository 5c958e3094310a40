/*
 * Draws the comparison sheet's cards, one per voicing, and works out the axes they all share.
 * sharedAxes runs over every entry together with its EntryFigures at the same index, and its
 * result goes to each drawCard call so that time, frequency, tone-change and reduction scales
 * match from card to card. drawCard paints the panel, then the title, the figures row, the
 * tone-change plot and the level plot, each into its area from a CardLayout. Slots with no voicing
 * get only a dashed outline.
 */
#include "SheetCards.h"

#include "PlotDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cdvrender::sheet
{

using namespace plot;

namespace
{

// Dim centred text, used where a plot has nothing to show.
void drawNote(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& note)
{
    g.setColour(colour::textDim);
    g.setFont(font(13.0f));
    g.drawText(note, area, juce::Justification::centred);
}

void drawCardTitle(juce::Graphics& g, juce::Rectangle<float> line, const SheetEntry& entry)
{
    // The voicing number is padded to two digits.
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
    // The name is fitted onto one line, squeezed horizontally to no less than 0.8 before it is
    // shortened.
    g.drawFittedText(utf8(entry.name), line.toNearestInt(), juce::Justification::centredLeft, 1,
                     0.8f);
}

// The figures row: a caption above each value, the value in its trace's colour.
void drawCardFigures(juce::Graphics& g, juce::Rectangle<float> row, const SheetEntry& entry,
                     const EntryFigures& f)
{
    // Without meters the clean-up and gain-reduction cells show "-". Without a finite integrated
    // loudness the match cell does too.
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
    // The six cells split the row into equal widths.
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
        // The value's measured width plus 4 px places the unit right after it. The unit's box is
        // trimmed 5 px at the top, so it sits lower than the larger value.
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

    // The upper frequency and the ±range come from SharedAxes, so every card's tone plot uses the
    // same axes.
    const FrequencyAxis axis{20.0, axes.highestFrequency, layout.tone};
    const Scale change{axes.changeRangeDb, -axes.changeRangeDb, layout.tone};
    drawFrequencyLines(g, axis, layout.tone);
    drawValueGrid(g, change, axes.changeRangeDb, true);
    drawFrequencyLabels(g, axis, layout.tone.getBottom() + 4.0f);

    const auto frequencies = displayFrequencies(axis);
    // When toneChange yields nothing, the note names the missing input if there is none, and
    // otherwise calls the render silent.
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
    // The strip is outlined even when it stays empty below.
    g.drawRect(strip, 1.0f);

    // The grids above are still drawn first, so an empty card keeps the same frame as the others.
    if (entry.analysis == nullptr || f.seconds <= 0.0)
    {
        drawNote(g, plotArea, "nothing rendered");
        return;
    }
    const auto& a = *entry.analysis;
    // The time axis is shared, so a shorter render uses only part of the width: 6 s against a 10 s
    // axis on a 400-pixel plot fills 240 px.
    const double share = std::min(1.0, f.seconds / axes.seconds);
    const float usedWidth = plotArea.getWidth() * static_cast<float>(share);
    // Columns are capped by the used width and by the window count, with at least one.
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

    // With no meter readings, the strip keeps only its grid and outline.
    if (a.meters.empty())
        return;
    const Scale reductionScale{0.0f, -axes.reductionRangeDb, strip};
    // Binning uses this render's own length, not the shared one, because the columns span only the
    // used width.
    const auto reduction = reductionColumns(a.meters, f.seconds, columns);
    g.saveState();
    g.reduceClipRegion(strip.toNearestInt());
    drawHangingReduction(g, reduction.clean, reductionScale, dx, colour::cleanup);
    drawHangingReduction(g, reduction.leveler, reductionScale, dx, colour::reduction);
    g.restoreState();
}

} // namespace

// figures must be indexed like entries. Entries without analysis are skipped. seconds becomes the
// longest render, and highestFrequency the lowest Nyquist among them, floored at 40 Hz so the axis
// from 20 Hz keeps a span. The reduction range fits the deepest reading on any entry.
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

    // Card 0's tone area stands for every card, since all cards share the same size and therefore
    // the same display frequencies.
    const FrequencyAxis axis{20.0, axes.highestFrequency, cardLayout(0).tone};
    const auto frequencies = displayFrequencies(axis);
    float widest = 0.0f;
    // Only entries that get a card count towards the tone-change range.
    for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(kSheetCards); ++i)
        if (const auto delta = toneChange(entries[i], figures[i], frequencies))
            for (float d : *delta)
                widest = std::max(widest, std::fabs(d));
    // For example, a widest change of 8 dB gives ±12 dB, 13 dB gives ±24, and anything up to 6 dB
    // stays at ±6.
    axes.changeRangeDb = widest > 12.0f ? 24.0f : widest > 6.0f ? 12.0f : 6.0f;
    return axes;
}

void drawCard(juce::Graphics& g, const CardLayout& layout, const SheetEntry& entry,
              const EntryFigures& f, const SharedAxes& axes)
{
    // The panel is painted first, because every later part draws on top of it.
    drawPanel(g, layout.card, {});
    drawCardTitle(g, layout.title, entry);
    drawCardFigures(g, layout.figures, entry, f);
    drawCardToneChange(g, layout, entry, f, axes);
    drawCardLevels(g, layout, entry, f, axes);
}

void drawEmptySlot(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float dashes[] = {6.0f, 6.0f};
    g.setColour(colour::outline.withAlpha(0.6f));
    // The four edges are dashed one at a time, so each side starts its own dash pattern.
    for (const auto& edge : {juce::Line<float>(area.getTopLeft(), area.getTopRight()),
                             juce::Line<float>(area.getTopRight(), area.getBottomRight()),
                             juce::Line<float>(area.getBottomRight(), area.getBottomLeft()),
                             juce::Line<float>(area.getBottomLeft(), area.getTopLeft())})
        g.drawDashedLine(edge, dashes, 2, 1.0f);
}

} // namespace cdvrender::sheet
