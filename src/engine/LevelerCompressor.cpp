#include "LevelerCompressor.h"

namespace cdv
{

void LevelerCompressor::prepare(float fs)
{
    (void)fs;
}

void LevelerCompressor::reset()
{
    avgDb = -24.0f;
    gainDb = 0.0f;
}

void LevelerCompressor::controlTick(const ControlContext& ctx, float gateThreshold0)
{
    (void)ctx;
    (void)gateThreshold0;
}

} // namespace cdv
