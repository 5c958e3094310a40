#pragma once

#include "ComparisonSheet.h"
#include "SheetFigures.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The sheet's top: the title with the settings, then the dry take beside one bar chart per
// figure, a bar per voicing.
namespace cdvrender::sheet
{

void drawHeader(juce::Graphics& g, juce::Rectangle<float> area, const SheetCaption& caption);

void drawSummary(juce::Graphics& g, juce::Rectangle<float> area,
                 const std::vector<SheetEntry>& entries, const std::vector<EntryFigures>& figures,
                 const SheetCaption& caption);

} // namespace cdvrender::sheet
