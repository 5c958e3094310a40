#pragma once

#include "SettingLabel.h"

#include "LoudnessMeter.h"
#include "RenderAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <utility>
#include <vector>

namespace cdvrender
{

// One voicing's render of the take, as the sheet shows it.
struct SheetEntry
{
    int voicing = 0;
    std::string name;                         // the voicing's name
    const RenderAnalysis* analysis = nullptr; // levels, spectra and meters of the render
    LoudnessFigures loudness{};               // of the render, before matching
    double matchGainDb = 0.0;                 // the gain that brings it to the take's loudness
};

// What the sheet says besides the renders.
struct SheetCaption
{
    std::string title;     // "Twelve voicings: take.wav"
    std::string subtitle;  // rate, channels, length, settings
    LoudnessFigures dry{}; // the take itself
    std::vector<SettingLabel> settings;
};

constexpr int kSheetWidth = 2400;
constexpr int kSheetHeight = 1600;
// Four cards across, three down: one per voicing. Entries past the last card are left out.
constexpr int kSheetColumns = 4;
constexpr int kSheetRows = 3;
constexpr int kSheetCards = kSheetColumns * kSheetRows;

// Where the card of entry `index` lies, and where in it the tone change is plotted. The same
// for every sheet, whatever the entries, so that sheets of different takes line up.
juce::Rectangle<int> sheetCardBounds(int index);
juce::Rectangle<int> sheetToneChangeBounds(int index);

// The voicings side by side on the same axes: each one's tone change (output minus input
// spectrum) and level over time, its loudness before matching and the gain that matched it,
// and what the clean-up and the leveler did.
juce::Image drawComparisonSheet(const std::vector<SheetEntry>& entries,
                                const SheetCaption& caption);

} // namespace cdvrender
