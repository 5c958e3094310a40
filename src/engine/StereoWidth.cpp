/*
 * Tunes the allpass cascade and the bass-removing low-pass for the rate; at each tick the width is
 * quality times the voicing's amount times 0.45.
 */
#include "StereoWidth.h"

#include "Voicings.h"

namespace cdv
{

void StereoWidth::prepare(float fs)
{
    allPass[0].tune(300.0f, fs);
    allPass[1].tune(1200.0f, fs);
    allPass[2].tune(4500.0f, fs);
    lowPass.c = onePoleUnclamped(250.0f, fs);
}

void StereoWidth::reset()
{
    for (auto& ap : allPass)
        ap.clear();
    lowPass.clear();
}

void StereoWidth::controlTick(const ControlContext& ctx)
{
    width = ctx.quality * (*ctx.voicing)[VoicingColumn::widthAmount] * 0.45f;
}

} // namespace cdv
