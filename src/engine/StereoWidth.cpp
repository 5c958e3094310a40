#include "StereoWidth.h"

namespace cdv
{

void StereoWidth::prepare(float fs)
{
    (void)fs;
}

void StereoWidth::reset() {}

void StereoWidth::controlTick(const ControlContext& ctx)
{
    (void)ctx;
}

} // namespace cdv
