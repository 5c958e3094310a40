/*
 * Places the cards of the comparison sheet using the constants in SheetLayout.h. gridArea is the
 * sheet minus its margins and the header and summary bands. cardLayout divides that area into
 * equal cards in row-major order and stacks the areas inside each card from the top.
 */
#include "SheetLayout.h"

namespace cdvrender::sheet
{

namespace
{

juce::Rectangle<float> gridArea()
{
    return juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(kSheetWidth),
                                  static_cast<float>(kSheetHeight))
        .reduced(kMarginX, kMarginY)
        .withTrimmedTop(kHeaderHeight + kGap + kSummaryHeight + kGap);
}

} // namespace

CardLayout cardLayout(int index)
{
    const auto grid = gridArea();
    // The gaps sit only between cards, so the columns and rows fill the grid edge to edge.
    const float width = (grid.getWidth() - (kSheetColumns - 1) * kGap) / kSheetColumns;
    const float height = (grid.getHeight() - (kSheetRows - 1) * kGap) / kSheetRows;
    // Row-major order: with three columns, index 4 would be column 1 of row 1.
    const int column = index % kSheetColumns;
    const int row = index / kSheetColumns;
    CardLayout layout;
    layout.card = {grid.getX() + static_cast<float>(column) * (width + kGap),
                   grid.getY() + static_cast<float>(row) * (height + kGap), width, height};
    auto inner = layout.card.reduced(kCardPadX, 0.0f).withTrimmedTop(kCardPadTop);
    layout.title = inner.removeFromTop(kCardTitleHeight);
    inner.removeFromTop(6.0f);
    layout.figures = inner.removeFromTop(kCardFiguresHeight);
    // The axis-label band is removed only after the figures, so the title and figures span the
    // full width while the plots are indented.
    inner.removeFromLeft(kAxisLabelWidth);
    inner.removeFromTop(kSubTitleHeight);
    layout.tone = inner.removeFromTop(kToneHeight);
    // Room is left under the tone plot for its frequency labels before the level plot's subtitle.
    inner.removeFromTop(kLabelLineHeight);
    inner.removeFromTop(kSubTitleHeight);
    layout.levels = inner.removeFromTop(kLevelHeight);
    inner.removeFromTop(4.0f);
    layout.strip = inner.removeFromTop(kStripHeight);
    return layout;
}

} // namespace cdvrender::sheet
