#pragma once

#include "ComparisonSheet.h"
#include "SheetFigures.h"
#include "SheetLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The sheet's grid: a card per voicing with its title, its figures, its tone change and its
// level over time, all on axes every card shares.
namespace cdvrender::sheet
{

// The axes every card shares, so that the cards compare at a glance.
struct SharedAxes
{
    double seconds = 1e-3;
    double highestFrequency = 20000.0;
    float changeRangeDb = 6.0f;
    float reductionRangeDb = 6.0f;
};

SharedAxes sharedAxes(const std::vector<SheetEntry>& entries,
                      const std::vector<EntryFigures>& figures);

void drawCard(juce::Graphics& g, const CardLayout& layout, const SheetEntry& entry,
              const EntryFigures& f, const SharedAxes& axes);

// A card without a voicing keeps its place, so that the grid reads the same on every sheet.
void drawEmptySlot(juce::Graphics& g, juce::Rectangle<float> area);

} // namespace cdvrender::sheet
