#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

#include <algorithm>

namespace cdv
{

// Stereo width: adds a phase-decorrelated copy of the mid signal to the side signal. The
// lows of the copy are removed so the bass stays centred; L + R is left unchanged.
class StereoWidth
{
public:
    void prepare(float fs);
    void reset();
    // The width is read from the voicing at the control ticks: no coefficient to set.
    void setVoicing(const VoicingRow& /*voicing*/) {}
    void controlTick(const ControlContext& ctx);

    // The slice, in place when out is in. Width needs two channels: one passes unchanged.
    void processSlice(const StageSlice& s)
    {
        if (s.numChannels < 2 || width <= 1e-4f)
        {
            if (s.out != s.in)
                std::copy(s.in, s.in + s.length, s.out);
            return;
        }
        for (int i = 0; i < s.length; ++i)
            s.out[i] = step(s.in[i]);
    }

    float getWidth() const { return width; }

private:
    StereoSample step(StereoSample x)
    {
        const float mid = (x[0] + x[1]) / 2.0f;
        float side = (x[0] - x[1]) / 2.0f;
        float a = allPass[2].process(allPass[1].process(allPass[0].process(mid)));
        a = a - lowPass.process(a);
        side = side + width * a;
        return stereo(mid + side, mid - side);
    }

    FirstOrderAllPass allPass[3];
    OnePoleLowPass lowPass;
    float width = 0.0f;
};

} // namespace cdv
