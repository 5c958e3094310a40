#pragma once

#include "SettingLabel.h"

#include "Failure.h"
#include "RenderAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <utility>
#include <vector>

namespace cdvrender
{

// What the picture says besides the measurements.
struct PlotCaption
{
    std::string title;    // the voicing name
    std::string subtitle; // files, rate, channels, length
    std::vector<SettingLabel> settings;
    bool bypassed = false;
};

constexpr int kPlotWidth = 1600;
constexpr int kPlotHeight = 1100;

// Input and output level over time (RMS and peak), what the clean-up and the leveler did,
// and the average spectra of input and output, with the voicing and the meter figures.
juce::Image drawRenderPlot(const RenderAnalysis& analysis, const PlotCaption& caption);

// The image as PNG bytes.
juce::MemoryBlock encodePng(const juce::Image& image);

} // namespace cdvrender
