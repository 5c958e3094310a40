/*
 * Derives the figures the sheet shows for each entry and formats its numbers. entryFigures reads a
 * render's meter figures, whether its input and output rise above silence, and its length.
 * toneChange relies on those flags to decide whether an output-minus-input curve exists. The text
 * helpers replace non-finite values with placeholders.
 */
#include "SheetFigures.h"

#include "PlotDrawing.h"

#include <cmath>

namespace cdvrender::sheet
{

using namespace plot;

namespace
{

// Both spectra must hold one level per bin of the input spectrum's bin count.
bool spectraReady(const RenderAnalysis& a)
{
    const auto bins = static_cast<size_t>(a.inputSpectrum.numBins());
    return a.inputSpectrum.levelsDb().size() == bins && a.outputSpectrum.levelsDb().size() == bins;
}

} // namespace

EntryFigures entryFigures(const SheetEntry& entry)
{
    EntryFigures f;
    // An entry without analysis keeps the defaults: no input, no output and zero seconds.
    if (entry.analysis == nullptr)
        return f;
    const auto& a = *entry.analysis;
    f.render = a.figures();
    // Input and output count as present only when their RMS is above kSilenceDb.
    f.hasInput = f.render.inputRmsDb > kSilenceDb;
    f.hasOutput = f.render.outputRmsDb > kSilenceDb;
    // A zero sample rate gives 0 s, which drawCardLevels treats as nothing rendered.
    f.seconds = a.sampleRate > 0.0 ? static_cast<double>(a.outputSamples) / a.sampleRate : 0.0;
    return f;
}

std::optional<std::vector<float>> toneChange(const SheetEntry& entry, const EntryFigures& f,
                                             const std::vector<double>& frequencies)
{
    if (entry.analysis == nullptr || !f.hasInput || !f.hasOutput || !spectraReady(*entry.analysis))
        return std::nullopt;
    const auto in = smoothedSpectrum(entry.analysis->inputSpectrum, frequencies);
    // Both spectra are smoothed onto the same frequencies, so they subtract index by index.
    auto delta = smoothedSpectrum(entry.analysis->outputSpectrum, frequencies);
    for (size_t i = 0; i < delta.size(); ++i)
        delta[i] -= in[i];
    return delta;
}

bool finite(double value)
{
    return std::isfinite(value);
}

juce::String lufsText(double value)
{
    return finite(value) ? fixed(static_cast<float>(value), 1) : juce::String("-inf");
}

juce::String signedText(double value)
{
    const auto text = fixed(static_cast<float>(value), 1);
    // The plus sign starts at 0.05, so 0.3 reads "+0.3" while 0.02 reads "0.0".
    return value >= 0.05 ? "+" + text : text;
}

juce::String numberText(int voicing)
{
    // For example, voicing 7 reads "07".
    return juce::String(voicing).paddedLeft('0', 2);
}

juce::String rangeText(const LoudnessFigures& loudness)
{
    return finite(loudness.integratedLufs) && finite(loudness.rangeLu)
               ? fixed(static_cast<float>(loudness.rangeLu), 1)
               : juce::String("-");
}

} // namespace cdvrender::sheet
