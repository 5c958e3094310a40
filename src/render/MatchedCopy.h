#pragma once

#include "AudioFiles.h"
#include "LoudnessMeter.h"

#include <optional>

namespace cdvrender
{

// The gain in dB that brings a render to the take's integrated loudness; none when either
// is silent (there is no loudness to match).
std::optional<double> matchGainDb(const LoudnessFigures& take, const LoudnessFigures& render);

// Writes `source` scaled by the gain to `target`, in the given format, staged like every output.
MaybeFailure writeGainedCopy(const juce::File& source, const juce::File& target, double gainDb,
                             OutputFormat format, int bits);

} // namespace cdvrender
