#pragma once

#include <atomic>
#include <cmath>

// One parameter's value as the host last set it, read once per block on the audio thread.
// A host can send NaN or an infinity (a damaged automation lane); the framework stores it as
// sent, so such a value reads as the parameter's default and never reaches the engine.
class HostValue
{
public:
    HostValue() = default;
    HostValue(std::atomic<float>* rawValue, float defaultValue)
        : raw(rawValue), fallback(defaultValue)
    {
    }

    float read() const
    {
        const float v = raw->load(std::memory_order_relaxed);
        return std::isfinite(v) ? v : fallback;
    }

private:
    std::atomic<float>* raw = nullptr;
    float fallback = 0.0f;
};
