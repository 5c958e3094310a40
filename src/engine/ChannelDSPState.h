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

// Everything one channel carries through the chain, in signal order.
struct ChannelDSPState
{
    CleanupChannel clean;
    PitchPeakChannel pitchPeak;
    VoicingEqChannel eq;
    ModulationChannel mod;
    AggressionChannel aggression;
    StudioQualityChannel quality;
    ReverbChannel reverb;
    TapeDelayChannel delay;
};

} // namespace cdv
