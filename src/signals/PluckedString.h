#pragma once

#include "engine/FilterPrimitives.h"
#include "signals/Noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace cdvsig
{

// Equal-tempered frequency of a MIDI note, A4 = 440 Hz.
inline float noteFrequency(int midi)
{
    return 440.0f * cdv::portable::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// A plucked string: a delay line closed through a two-point average, a fractional all-pass
// that tunes it, and a loop gain that sets how long it rings.
class PluckedString
{
public:
    void pluck(int midi, float velocity, float fs, Noise& noise)
    {
        const float f = noteFrequency(midi);
        if (midi != note)
        {
            // Fretting a new note stops the old vibration.
            note = midi;
            const float period = fs / f;
            const int n = static_cast<int>(std::floor(period - 0.7f));
            const float fraction = period - 0.5f - static_cast<float>(n);
            tuning.a = (1.0f - fraction) / (1.0f + fraction);
            tuning.clear();
            line.assign(static_cast<size_t>(n), 0.0f);
            index = 0;
            previous = 0.0f;
        }
        else
        {
            for (auto& v : line)
                v *= 0.3f; // the pick damps what still rings
        }

        // Ring time: low strings sustain longer.
        const float ringSeconds = 3.2f * cdv::portable::pow(110.0f / f, 0.35f);
        loopGain = cdv::portable::pow(10.0f, -3.0f / (ringSeconds * f));

        // Excitation: noise, darker for soft notes, with the comb of a pick position 13 % of
        // the way along the string, and without DC.
        const size_t n = line.size();
        std::vector<float> burst(n);
        cdv::OnePoleLowPass tone;
        tone.c = 0.25f + 0.6f * velocity;
        for (auto& b : burst)
            b = tone.process(noise.next());
        const size_t pickOffset =
            std::max<size_t>(1, static_cast<size_t>(0.13f * static_cast<float>(n)));
        std::vector<float> combed(n);
        for (size_t i = 0; i < n; ++i)
            combed[i] = burst[i] - (i >= pickOffset ? burst[i - pickOffset] : 0.0f);
        float mean = 0.0f;
        for (float v : combed)
            mean += v;
        mean /= static_cast<float>(n);
        for (size_t i = 0; i < n; ++i)
            line[(index + i) % n] += velocity * (combed[i] - mean);
    }

    // A fretting-hand mute: the string dies within a few tens of milliseconds.
    void mute()
    {
        if (note >= 0)
            loopGain = cdv::portable::pow(10.0f, -3.0f / (0.06f * noteFrequency(note)));
    }

    float process()
    {
        if (line.empty())
            return 0.0f;
        const float out = line[index];
        const float averaged = 0.5f * (out + previous);
        previous = out;
        line[index] = loopGain * tuning.process(averaged);
        index = index + 1 == line.size() ? 0 : index + 1;
        return out;
    }

private:
    std::vector<float> line;
    size_t index = 0;
    float previous = 0.0f;
    float loopGain = 0.0f;
    int note = -1;
    cdv::FirstOrderAllPass tuning;
};

} // namespace cdvsig
