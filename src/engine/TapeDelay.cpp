#include "TapeDelay.h"

#include "ChannelDSPState.h"

namespace cdv
{

void TapeDelay::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void TapeDelay::clear(TapeDelayChannel& ch)
{
    (void)ch;
}

void TapeDelay::reset(ChannelDSPState* channels)
{
    clear(channels[0].delay);
    clear(channels[1].delay);
}

void TapeDelay::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void TapeDelay::controlTick(const ControlContext& ctx)
{
    (void)ctx;
}

} // namespace cdv
