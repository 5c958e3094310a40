#pragma once

#include <vector>

namespace cdvrender
{

constexpr double kDemoSampleRate = 48000.0;
constexpr double kDemoBpm = 96.0;

// The built-in demo input: a mono DI guitar phrase of about 14.5 s, the same on every run.
// Fingerpicked arpeggios, a pause, strummed chords, a pause and a short single-note line,
// plucked on modelled strings with pick noise, over a little mains hum and hiss.
std::vector<float> generateDemoPhrase(double sampleRate = kDemoSampleRate);

// Where the phrase's pauses lie (only hum and hiss), in seconds, for tests and plots.
struct DemoPause
{
    double start;
    double end;
};
std::vector<DemoPause> demoPauses();

} // namespace cdvrender
