#pragma once

#include "ControlContext.h"

namespace cdv
{

// The attack envelopes the modulation stage follows, after each sample of the current slice:
// the aggression stage shapes every sample by the transient of that very sample.
struct AttackEnvelopes
{
    StereoSample fast[kSliceLength] = {};
    StereoSample slow[kSliceLength] = {};
};

} // namespace cdv
