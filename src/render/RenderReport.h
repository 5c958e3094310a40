#pragma once

#include "RenderAnalysis.h"
#include "RenderPlot.h"

#include <optional>
#include <string>

class CindervaleAudioProcessor;

namespace cdvrender
{

// The settings a render ran with, as short labelled value texts for the plot and summary.
std::vector<std::pair<std::string, std::string>> settingLabels(CindervaleAudioProcessor& p,
                                                               std::optional<double> bpm);

// The voicing name of the processor's current preset.
std::string voicingName(CindervaleAudioProcessor& p);
bool isBypassed(CindervaleAudioProcessor& p);

// "Mono", "stereo".
std::string channelWord(int channels);

// "14.50 s + 1.23 s tail".
std::string lengthText(const RenderAnalysis& analysis);

// The level and meter lines printed after a render.
std::string figureLines(const RenderFigures& f);

// The demo's table: its header and one row per voicing.
std::string demoTableHeader();
std::string demoTableRow(int index, const std::string& name, float ns1, const RenderFigures& f);

} // namespace cdvrender
