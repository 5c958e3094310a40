/*
 * Turns a processor's parameter state and measured render figures into report text: setting
 * labels, the voicing name, a plot subtitle, a block of level and loudness lines, and two
 * fixed-width tables. Small helpers read parameters as display text or as on/off, and turn numbers
 * into cells where silence reads "-inf" and an unmeasurable figure reads "n/a". Each table has a
 * header function and row functions built on the same column widths, so a caller prints the header
 * first and then one row per voicing.
 */
#include "RenderReport.h"

#include "engine/Tempo.h"
#include "engine/Voicings.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <cstdio>

namespace cdvrender
{
namespace
{

std::string textOf(CindervaleAudioProcessor& p, const char* id)
{
    // Uses the parameter's own value-to-text conversion, so labels match how the processor
    // presents the value.
    return p.apvts.getParameter(id)->getCurrentValueAsText().toStdString();
}

bool isOn(CindervaleAudioProcessor& p, const char* id)
{
    // A raw value above 0.5 counts as on, so a toggle stored as 0 or 1 reads off or on.
    return p.apvts.getRawParameterValue(id)->load() > 0.5f;
}

// All four doubles are always passed; a pattern may use fewer, and printf ignores the extra
// arguments. Output longer than 255 characters is cut off.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), pattern, a, b, c, d);
    return buffer;
}

// A dB figure for a table cell; silence reads "-inf".
std::string dbCell(float db, int width)
{
    char buffer[32];
    // Anything at or below -179 dB counts as silence. A width of 0 gives no padding, which the
    // inline sentences rely on.
    if (db <= -179.0f)
        std::snprintf(buffer, sizeof(buffer), "%*s", width, "-inf");
    else
        std::snprintf(buffer, sizeof(buffer), "%*.1f", width, static_cast<double>(db));
    return buffer;
}

// A loudness figure for a table cell: silence reads "-inf", a figure that could not be
// measured "n/a".
std::string loudnessCell(double value, int width)
{
    char buffer[32];
    // NaN is tested first because it is neither finite nor infinite; the sign of an infinity picks
    // "-inf" or "inf".
    if (std::isnan(value))
        std::snprintf(buffer, sizeof(buffer), "%*s", width, "n/a");
    else if (std::isinf(value))
        std::snprintf(buffer, sizeof(buffer), "%*s", width, value < 0.0 ? "-inf" : "inf");
    else
        std::snprintf(buffer, sizeof(buffer), "%*.1f", width, value);
    return buffer;
}

// Index, name and NS1, then integrated, range, true peak, match gain, clean-up, gain reduction.
constexpr const char* kCompareLayout = "%2s  %-37.37s  %4s | %6s %5s %6s | %6s | %8s %8s\n";

} // namespace

std::vector<SettingLabel> settingLabels(CindervaleAudioProcessor& p, std::optional<double> bpm)
{
    // Every number, in the table's order; a mix reads "off" while the switch sharing its label
    // is off.
    std::vector<SettingLabel> labels;
    // A number's label becomes "off" if any toggle with the same short label is off. Numbers
    // without a matching toggle keep their text.
    for (const auto& info : cdv::kParameterTable)
    {
        if (info.kind != cdv::ParameterKind::number)
            continue;
        std::string value = textOf(p, info.id);
        for (const auto& other : cdv::kParameterTable)
            if (other.kind == cdv::ParameterKind::toggle &&
                std::string(other.shortLabel) == info.shortLabel && !isOn(p, other.id))
                value = "off";
        labels.push_back({info.shortLabel, value, info.parameter});
    }
    // Tempo always comes last with an empty third field. Without a host tempo it uses the
    // fallback; %.4g prints 120 as "120 BPM" and 123.456 as "123.5 BPM".
    labels.push_back({kTempoLabel, format("%.4g BPM", bpm.value_or(cdv::kFallbackBpm)), {}});
    return labels;
}

std::string voicingName(CindervaleAudioProcessor& p)
{
    return textOf(p, cdv::ids::preset);
}

bool isBypassed(CindervaleAudioProcessor& p)
{
    return isOn(p, cdv::ids::bypass);
}

std::string channelWord(int channels)
{
    return channels == 1 ? "mono" : "stereo";
}

std::string lengthText(const RenderAnalysis& a)
{
    // For example, 48000 input samples and 72000 output samples at 48000 Hz give "1.00 s + 0.50 s
    // tail".
    const double in = static_cast<double>(a.inputSamples) / a.sampleRate;
    const double tail = static_cast<double>(a.outputSamples - a.inputSamples) / a.sampleRate;
    return format("%.2f s + %.2f s tail", in, tail);
}

std::string plotSubtitle(const std::string& inputName, const std::string& outputName,
                         const RenderAnalysis& analysis)
{
    // The output name and its separator appear only when outputName is non-empty. The sample rate
    // is truncated to a whole number of Hz.
    return inputName + (outputName.empty() ? "" : "  \xe2\x86\x92  " + outputName) +
           "   \xc2\xb7   " + std::to_string(static_cast<int>(analysis.sampleRate)) + " Hz, " +
           channelWord(analysis.inputChannels) + " in, " + channelWord(analysis.outputChannels) +
           " out   \xc2\xb7   " + lengthText(analysis);
}

std::string figureLines(const RenderFigures& f)
{
    // RMS and peak are shown for both sides, but range and true peak only for the output.
    // Harmonics are fractions scaled to percent and rounded by %.0f.
    return "  input     RMS " + dbCell(f.inputRmsDb, 6) + " dBFS   peak " +
           dbCell(f.inputPeakDb, 6) + " dBFS\n" + "  output    RMS " + dbCell(f.outputRmsDb, 6) +
           " dBFS   peak " + dbCell(f.outputPeakDb, 6) + " dBFS\n" + "  loudness  in  " +
           loudnessCell(f.inputLoudness.integratedLufs, 6) + " LUFS   out  " +
           loudnessCell(f.outputLoudness.integratedLufs, 6) + " LUFS   range " +
           loudnessCell(f.outputLoudness.rangeLu, 4) + " LU   true peak " +
           loudnessCell(f.outputLoudness.truePeakDb, 5) + " dBTP\n" +
           format("  clean-up  %.1f dB average, %.1f dB max removed\n", f.cleanupAvgDb,
                  f.cleanupMaxDb) +
           format("  gain reduction  %.1f dB average, %.1f dB max\n", f.gainReductionAvgDb,
                  f.gainReductionMaxDb) +
           format("  harmonics %.0f %% average, %.0f %% max\n", f.harmonicsAvg * 100.0f,
                  f.harmonicsMax * 100.0f);
}

std::string demoInputLine(float rmsDb, float peakDb)
{
    return "Input, the dry phrase (the same for every voicing): RMS " + dbCell(rmsDb, 0) +
           " dBFS, peak " + dbCell(peakDb, 0) + " dBFS\n\n";
}

std::string demoTableHeader()
{
    // The same column widths as the rows.
    char lines[3][320];
    const char* layout = "%2s  %-37s  %4s | %6s %6s | %5s %5s | %5s %5s | %4s %4s\n";
    auto centred = [](const std::string& text, size_t width)
    {
        // The left side gets the smaller half of the spare space. For "output dBFS" (11
        // characters) in 15, that is 2 on the left and 2 on the right. Each width equals the span
        // between the row's bars: 15 = 1+6+1+6+1, 13 = 1+5+1+5+1, 11 = 1+4+1+4+1.
        const size_t left = (width - text.size()) / 2;
        return std::string(left, ' ') + text + std::string(width - text.size() - left, ' ');
    };
    std::snprintf(lines[0], sizeof(lines[0]), "%2s  %-37s  %4s |%s|%s|%s|%s\n", "", "", "NS1",
                  centred("output dBFS", 15).c_str(), centred("clean-up dB", 13).c_str(),
                  centred("gain red dB", 13).c_str(), centred("harmonics", 11).c_str());
    std::snprintf(lines[1], sizeof(lines[1]), layout, "#", "voicing", "%", "RMS", "peak", "avg",
                  "max", "avg", "max", "avg%", "max%");
    std::snprintf(lines[2], sizeof(lines[2]), layout, "--", "-------------------------------------",
                  "----", "------", "------", "-----", "-----", "-----", "-----", "----", "----");
    return std::string(lines[0]) + lines[1] + lines[2];
}

std::string demoTableRow(int index, const std::string& name, float ns1, const RenderFigures& f)
{
    char buffer[320];
    // Names are cut to 37 characters. The two dBFS cells are width 6 to match the header's %6s.
    std::snprintf(buffer, sizeof(buffer),
                  "%2d  %-37.37s  %4.0f | %s %s | %5.1f %5.1f | %5.1f %5.1f | %4.0f %4.0f\n", index,
                  name.c_str(), static_cast<double>(ns1), dbCell(f.outputRmsDb, 6).c_str(),
                  dbCell(f.outputPeakDb, 6).c_str(), static_cast<double>(f.cleanupAvgDb),
                  static_cast<double>(f.cleanupMaxDb), static_cast<double>(f.gainReductionAvgDb),
                  static_cast<double>(f.gainReductionMaxDb),
                  static_cast<double>(f.harmonicsAvg * 100.0f),
                  static_cast<double>(f.harmonicsMax * 100.0f));
    return buffer;
}

} // namespace cdvrender

namespace cdvrender
{

std::string loudnessSummary(const RenderFigures& f)
{
    // Width 0 keeps the figures tight inside running text.
    return loudnessCell(f.inputLoudness.integratedLufs, 0) + " LUFS in, " +
           loudnessCell(f.outputLoudness.integratedLufs, 0) + " LUFS out, true peak " +
           loudnessCell(f.outputLoudness.truePeakDb, 0) + " dBTP";
}

std::string compareTableHeader()
{
    char lines[3][320];
    // All nine columns are strings, so rows can pass ready-made cells and stay aligned with these
    // headings.
    std::snprintf(lines[0], sizeof(lines[0]), kCompareLayout, "", "", "NS1", "integr", "range",
                  "peak", "match", "clean-up", "gain red");
    std::snprintf(lines[1], sizeof(lines[1]), kCompareLayout, "#", "voicing", "%", "LUFS", "LU",
                  "dBTP", "dB", "avg dB", "avg dB");
    std::snprintf(lines[2], sizeof(lines[2]), kCompareLayout, "--",
                  "-------------------------------------", "----", "------", "-----", "------",
                  "------", "--------", "--------");
    return std::string(lines[0]) + lines[1] + lines[2];
}

std::string compareTakeRow(const LoudnessFigures& take)
{
    char buffer[320];
    // The target row has no index, NS1, match gain or processing figures, so those columns are
    // blank.
    std::snprintf(buffer, sizeof(buffer), kCompareLayout, "", "the take itself (the target)", "",
                  loudnessCell(take.integratedLufs, 6).c_str(),
                  loudnessCell(take.rangeLu, 5).c_str(), loudnessCell(take.truePeakDb, 6).c_str(),
                  "", "", "");
    std::string row = buffer; // the empty columns leave spaces at the end
    // Trailing spaces and the newline are removed, then a single newline is added back.
    row.erase(row.find_last_not_of(" \n") + 1);
    return row + "\n";
}

std::string compareTableRow(int index, const std::string& name, float ns1, const RenderFigures& f,
                            std::optional<double> matchGainDb)
{
    char buffer[320];
    // The index goes through %2s as a string. A match gain of 2.04 becomes "  +2.0". A missing
    // match gain becomes "n/a", padded to the same 6 characters. The format() temporaries last
    // until snprintf returns, so their c_str pointers stay valid. Moving them into separate
    // statements would need named std::string locals to keep them alive.
    std::snprintf(buffer, sizeof(buffer), kCompareLayout, std::to_string(index).c_str(),
                  name.c_str(), format("%4.0f", static_cast<double>(ns1)).c_str(),
                  loudnessCell(f.outputLoudness.integratedLufs, 6).c_str(),
                  loudnessCell(f.outputLoudness.rangeLu, 5).c_str(),
                  loudnessCell(f.outputLoudness.truePeakDb, 6).c_str(),
                  matchGainDb ? format("%+6.1f", *matchGainDb).c_str() : "   n/a",
                  format("%8.1f", static_cast<double>(f.cleanupAvgDb)).c_str(),
                  format("%8.1f", static_cast<double>(f.gainReductionAvgDb)).c_str());
    return buffer;
}

} // namespace cdvrender
