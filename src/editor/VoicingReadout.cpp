/*
 * Formats a preset's voicing row into four display lines. Percentages and milliseconds are rounded
 * half-to-even to whole numbers, and the reverb decay is derived from the comb feedback.
 */
#include "VoicingReadout.h"

#include "engine/Voicings.h"
#include "processor/ParameterText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cdvui
{

namespace
{
const juce::String separator = juce::String::fromUTF8("  \xc2\xb7  ");

juce::String whole(float value)
{
    return juce::String(static_cast<juce::int64>(cdv::text::roundHalfEven(value)));
}
} // namespace

float reverbDecaySeconds(float feedback)
{
    // Comb feedback 0.7 + 0.28 f; the constant turns its decay per pass into seconds.
    const float perPass =
        feedback >= 0.0f ? -std::log10(0.7f + 0.28f * std::min(feedback, 1.0f)) : 0.15490197f;
    // Feedback 0 gives 0.7 per pass and about 0.68 s; feedback 1 gives 0.98 and about 12.0 s.
    // Negative feedback takes the feedback-0 value, and the 0.0001 floor bounds the result.
    return 0.10561225f / std::max(perPass, 0.0001f);
}

VoicingReadout voicingReadout(int preset)
{
    // Out-of-range indexes take the nearest end of the table instead of reading past it.
    const auto& v = cdv::kPresets[std::clamp(preset, 0, cdv::kNumPresets - 1)];

    // One decimal place, so 12.04 s reads as 12.0.
    char decay[32];
    std::snprintf(decay, sizeof(decay), "%.1f",
                  static_cast<double>(reverbDecaySeconds(v[cdv::VoicingColumn::reverbFeedback])));

    VoicingReadout r;
    r.reverbLine1 = "Decay " + juce::String(decay) + " s" + separator + "Pre-delay " +
                    whole(v[cdv::VoicingColumn::preDelayMs]) + " ms";
    r.reverbLine2 = "Damping " + whole(v[cdv::VoicingColumn::reverbDamping] * 100.0f) + "%" +
                    separator + "Width " + whole(v[cdv::VoicingColumn::reverbWidth] * 100.0f) + "%";
    r.delayLine1 = juce::String(cdv::text::noteDivisionName(v[cdv::VoicingColumn::delayBeatsL])) +
                   " | " + cdv::text::noteDivisionName(v[cdv::VoicingColumn::delayBeatsR]) +
                   separator + "Tempo sync" + separator + "Tape";
    r.delayLine2 = "Feedback " + whole(v[cdv::VoicingColumn::delayFeedback] * 100.0f) + "%" +
                   separator + "Ping-pong " + whole(v[cdv::VoicingColumn::pingPong] * 100.0f) + "%";
    return r;
}

} // namespace cdvui
