#pragma once

#include <juce_core/juce_core.h>

namespace cdvui
{

// The editor's two-line read-outs of a voicing's reverb and delay settings. They describe the
// voicing itself: mix levels, switches and the host tempo do not change them.
struct VoicingReadout
{
    juce::String reverbLine1; // decay and pre-delay
    juce::String reverbLine2; // damping and width
    juce::String delayLine1;  // note divisions of both lines
    juce::String delayLine2;  // feedback and ping-pong
};

// Read-outs of the voicing of a preset index (limited to the table).
VoicingReadout voicingReadout(int preset);

// Decay time in seconds that a reverb feedback value of the voicing table stands for.
float reverbDecaySeconds(float feedback);

} // namespace cdvui
