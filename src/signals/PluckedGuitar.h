#pragma once

#include "engine/PortableMath.h"
#include "signals/Noise.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace cdvsig
{

// A deterministic clean DI guitar take for measurements: plucked-string notes and strums
// (Karplus-Strong strings excited by a pick-noise burst), a pause that leaves only the mains
// hum and hiss, loud and soft playing. The four-second phrase repeats for longer renders.
// Standard library only, so the benchmarks, tests and the plug-in host share it. Its simple
// strings stay as they are: the engine's reference hashes are measured on this take. The
// renderer's demo plays the tuned string model of PluckedString.h instead.
class PluckedGuitar
{
public:
    explicit PluckedGuitar(float sampleRate, uint32_t seed = 0x5eedu) : fs(sampleRate), noise(seed)
    {
        for (int s = 0; s < kStrings; ++s)
            strings[s].line.assign(static_cast<size_t>(fs / 30.0f) + 2, 0.0f);
    }

    // Renders `seconds` of the take into one channel.
    std::vector<float> render(float seconds)
    {
        std::vector<float> out(static_cast<size_t>(seconds * fs));
        for (size_t n = 0; n < out.size(); ++n)
            out[n] = next();
        return out;
    }

    float next()
    {
        const double t = static_cast<double>(sample) / fs;
        const double inPhrase = std::fmod(t, kPhraseSeconds);
        if (inPhrase < lastPhraseTime)
            eventIndex = 0; // the phrase starts over
        lastPhraseTime = inPhrase;
        while (eventIndex < kNumEvents && kEvents[eventIndex].time <= inPhrase)
            trigger(kEvents[eventIndex++]);

        double sum = 0.0;
        for (auto& s : strings)
            sum += s.tick(uniform());
        // Mains hum with two harmonics, and hiss: what a real DI track carries in the pauses.
        const double w = 2.0 * 3.141592653589793 * 50.0 * t;
        const double hum = 0.0015 * cdv::portable::sin(w) + 0.0008 * cdv::portable::sin(3.0 * w) +
                           0.0004 * cdv::portable::sin(5.0 * w);
        const double hiss = 0.0006 * uniform();
        ++sample;
        return static_cast<float>(sum + hum + hiss);
    }

private:
    static constexpr int kStrings = 6;
    static constexpr double kPhraseSeconds = 4.0;
    // Open-string frequencies, low E to high E.
    static constexpr double kOpen[kStrings] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};

    static constexpr int kStrumE = -1;
    static constexpr int kStrumA = -2;
    static constexpr int kMuteAll = -3;

    // A pluck of one string at a fret, a strum of a chord shape, or the palm muting all strings.
    struct Event
    {
        double time;
        int string;
        int fret;
        float velocity;
    };
    static constexpr int kChordE[kStrings] = {0, 2, 2, 1, 0, 0};
    static constexpr int kChordA[kStrings] = {-1, 0, 2, 2, 2, 0};
    static constexpr int kNumEvents = 12;
    static constexpr Event kEvents[kNumEvents] = {
        {0.00, kStrumE, 0, 0.8f},
        {0.50, 2, 2, 0.5f},
        {0.75, 3, 1, 0.4f},
        {1.00, 4, 0, 0.5f},
        {1.25, 5, 3, 0.3f},
        {1.50, kStrumA, 0, 0.6f},
        {1.75, 1, 2, 0.2f},
        {2.00, 0, 0, 0.9f},
        {2.30, kMuteAll, 0, 0.0f},
        // 2.3 to 3.0 s: a pause of hum and hiss only; then quiet notes and a soft strum
        {3.00, 3, 2, 0.15f},
        {3.25, 4, 3, 0.15f},
        {3.50, kStrumE, 0, 0.35f}};

    // Half the loop gain of a string: ringing, and under the palm.
    static constexpr float kRinging = 0.4965f;
    static constexpr float kMuted = 0.42f;

    struct String
    {
        std::vector<float> line;
        int period = 0;
        int pos = 0;
        int burst = 0;   // samples of pick noise still to inject
        int waiting = 0; // samples until a strummed string is reached by the pick
        float velocity = 0.0f;
        float last = 0.0f;
        float loss = kRinging;

        void pluck(double freq, float vel, float fs, int delay = 0)
        {
            waiting = delay;
            loss = kRinging;
            period = static_cast<int>(fs / freq);
            if (period < 2)
                period = 2;
            if (period > static_cast<int>(line.size()))
                period = static_cast<int>(line.size());
            pos = 0;
            burst = period;
            velocity = vel;
        }

        double tick(double noise)
        {
            if (period == 0)
                return 0.0;
            if (waiting > 0)
                --waiting;
            const int nextPos = pos + 1 < period ? pos + 1 : 0;
            // Loss filter: the averaging low-pass darkens each round trip like a real string.
            float v = loss * (line[static_cast<size_t>(pos)] + line[static_cast<size_t>(nextPos)]);
            if (burst > 0 && waiting == 0)
            {
                v += velocity * 0.5f * static_cast<float>(noise);
                --burst;
            }
            line[static_cast<size_t>(pos)] = v;
            pos = nextPos;
            // A touch of the pick's attack on top of the string.
            const float out = 0.7f * v + 0.3f * last;
            last = v;
            return out;
        }
    };

    void trigger(const Event& e)
    {
        if (e.string == kMuteAll)
        {
            for (auto& s : strings)
                s.loss = kMuted;
            return;
        }
        if (e.string >= 0)
        {
            strings[e.string].pluck(kOpen[e.string] * cdv::portable::pow(2.0, e.fret / 12.0),
                                    e.velocity, fs);
            return;
        }
        const int* shape = e.string == kStrumE ? kChordE : kChordA;
        // A down strum: the pick reaches the strings 7 ms apart, the treble ones a bit louder.
        const int stagger = static_cast<int>(0.007f * fs);
        for (int s = 0; s < kStrings; ++s)
            if (shape[s] >= 0)
                strings[s].pluck(kOpen[s] * cdv::portable::pow(2.0, shape[s] / 12.0),
                                 e.velocity * (0.7f + 0.05f * static_cast<float>(s)), fs,
                                 s * stagger);
    }

    // Uniform in -1..1.
    double uniform() { return static_cast<double>(noise.next()); }

    float fs;
    Noise noise;
    String strings[kStrings];
    uint64_t sample = 0;
    int eventIndex = 0;
    double lastPhraseTime = -1.0;
};

} // namespace cdvsig
