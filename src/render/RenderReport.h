#pragma once

#include "SettingLabel.h"

#include "LoudnessMeter.h"
#include "RenderAnalysis.h"
#include "plot/RenderPlot.h"

#include <optional>
#include <string>

class CindervaleAudioProcessor;

namespace cdvrender
{

// The label of the tempo among a render's settings.
inline constexpr const char* kTempoLabel = "Tempo";

// The settings a render ran with, as short labelled value texts for the plot and summary: the
// number parameters by their short labels, then the tempo.
std::vector<SettingLabel> settingLabels(CindervaleAudioProcessor& p, std::optional<double> bpm);

// The voicing name of the processor's current preset.
std::string voicingName(CindervaleAudioProcessor& p);
bool isBypassed(CindervaleAudioProcessor& p);

// "Mono", "stereo".
std::string channelWord(int channels);

// "14.50 s + 1.23 s tail".
std::string lengthText(const RenderAnalysis& analysis);

// Under a plot's title: "take.wav  ->  out.wav   .   48000 Hz, mono in, stereo out   .   length";
// no arrow when there is no output.
std::string plotSubtitle(const std::string& inputName, const std::string& outputName,
                         const RenderAnalysis& analysis);

// The level and meter lines printed after a render.
std::string figureLines(const RenderFigures& f);

// "-23.1 LUFS in, -17.0 LUFS out, true peak -1.2 dBTP".
std::string loudnessSummary(const RenderFigures& f);

// The demo's dry input, measured once: every voicing renders the same phrase.
std::string demoInputLine(float rmsDb, float peakDb);
// The demo's table: its header and one row per voicing, with the output's levels.
std::string demoTableHeader();
std::string demoTableRow(int index, const std::string& name, float ns1, const RenderFigures& f);

// The comparison's table: its header, the take's own row, and one row per voicing with its
// loudness before matching, the gain that matched it and the meter averages.
std::string compareTableHeader();
std::string compareTakeRow(const LoudnessFigures& take);
std::string compareTableRow(int index, const std::string& name, float ns1, const RenderFigures& f,
                            std::optional<double> matchGainDb);

} // namespace cdvrender
