#pragma once

#include "StereoSample.h"

namespace cdv
{

// The one call every stage of the chain runs: the samples between two control ticks, both
// channels side by side in each StereoSample (lane c is channel c). With one channel the
// second lane is silent on the way in and nobody reads it on the way out. The stages that
// shape the signal run in place (out is in); the clean-up takes the frame's input apart from
// its output, and the reverb and the delay write their wet signal apart from the dry one.
struct StageSlice
{
    const StereoSample* in = nullptr;
    StereoSample* out = nullptr;
    int length = 0; // at most kSliceLength
    int numChannels = 2;
};

} // namespace cdv
