#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

// Stereo width: adds a phase-decorrelated copy of the mid signal to the side signal.
class StereoWidth
{
public:
    void prepare(float fs);
    void reset();
    void controlTick(const ControlContext& ctx);

    void process(float& left, float& right)
    {
        (void)left;
        (void)right;
    }
};

} // namespace cdv
