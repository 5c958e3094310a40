#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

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
    void setVoicing(const float* /*voicing*/) {}
    void controlTick(const ControlContext& ctx);

    void process(float& left, float& right)
    {
        if (width <= 1e-4f)
            return;
        const float mid = (left + right) / 2.0f;
        float side = (left - right) / 2.0f;
        float a = allPass[2].process(allPass[1].process(allPass[0].process(mid)));
        a = a - lowPass.process(a);
        side = side + width * a;
        left = mid + side;
        right = mid - side;
    }

    float getWidth() const { return width; }

private:
    FirstOrderAllPass allPass[3];
    OnePoleLowPass lowPass;
    float width = 0.0f;
};

} // namespace cdv
