#pragma once

#include "ComparisonSheet.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The figures the sheet shows for each entry, and how it writes them.
namespace cdvrender::sheet
{

// One entry's figures, with what the sheet needs to know about its signal.
struct EntryFigures
{
    RenderFigures render;
    bool hasInput = false;
    bool hasOutput = false;
    double seconds = 0.0;
};

EntryFigures entryFigures(const SheetEntry& entry);

// Output minus input per display frequency, when both carry a signal to compare.
std::optional<std::vector<float>> toneChange(const SheetEntry& entry, const EntryFigures& f,
                                             const std::vector<double>& frequencies);

bool finite(double value);
juce::String lufsText(double value);
juce::String signedText(double value);
juce::String numberText(int voicing);
// A loudness range is only meaningful for a signal that has a loudness.
juce::String rangeText(const LoudnessFigures& loudness);

} // namespace cdvrender::sheet
