/*
 * Draws the comparison sheet as one fixed-size image: background, header, a summary of the shown
 * entries, then a grid of kSheetCards card slots. Entries beyond kSheetCards are dropped. The
 * figures are computed once per shown entry and shared by the summary, the shared axes and the
 * cards. The bounds functions return the same cardLayout rectangles the drawing uses, rounded to
 * integers.
 */
#include "ComparisonSheet.h"

#include "PlotDrawing.h"
#include "SheetCards.h"
#include "SheetFigures.h"
#include "SheetLayout.h"
#include "SheetSummary.h"

#include <algorithm>

namespace cdvrender
{

using namespace plot;
using namespace sheet;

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

    // With more entries than slots, only the first kSheetCards are drawn; with fewer, the
    // remaining slots are drawn empty.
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

    // One set of axes across all cards, so every card is drawn on the same scales.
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
