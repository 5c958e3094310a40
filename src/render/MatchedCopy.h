#pragma once

#include "AudioFiles.h"
#include "LoudnessMeter.h"

#include <optional>
#include <variant>

namespace cdvrender
{

// The gain in dB that brings a render to the take's integrated loudness, from the two
// measurements; none when either is silent (there is no loudness to match).
std::optional<double> matchGainDb(const LoudnessFigures& take, const LoudnessFigures& render);

// The gain that brings the audio file to `targetLufs` as a meter reading the scaled file
// measures it, starting from `firstGuessDb`. Loudness gating makes a gain move the reading by
// a little more or less than itself (quiet passages cross the absolute gate), so the guess is
// corrected by measuring until it lands.
std::variant<double, Failure> refineMatchGain(const juce::File& source, double targetLufs,
                                              double firstGuessDb);

// Writes `source` scaled by the gain to `target`, in the given format, staged like every output.
MaybeFailure writeGainedCopy(const juce::File& source, const juce::File& target, double gainDb,
                             OutputFormat format, int bits);

} // namespace cdvrender
