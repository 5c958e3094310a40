#pragma once

#include "Aggression.h"
#include "NoiseCleanup.h"
#include "PitchPeakTamer.h"
#include "SpatialReverb.h"
#include "StudioQuality.h"
#include "SwellGlideModulation.h"
#include "TapeDelay.h"
#include "VoicingEq.h"

namespace cdv
{

// Everything the two channels carry through the chain, in signal order. The stages up to the
// stereo section keep the channels side by side (lane c of each StereoSample is channel c), so
// one instruction stream runs both; the reverb and delay lines are one per channel.
struct ChannelDSPState
{
    CleanupChannel clean;
    PitchPeakChannel pitchPeak;
    VoicingEqChannel eq;
    ModulationChannel mod;
    AggressionChannel aggression;
    StudioQualityChannel quality;
    ReverbChannel reverb[2];
    TapeDelayChannel delay[2];
};

} // namespace cdv
