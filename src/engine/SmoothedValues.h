#pragma once

namespace cdv
{

// The mix values the frame smooths sample by sample, toward the block's targets.
struct MixValues
{
    float outputGain = 1.0f;   // linear, with the voicing's trim
    float reverbMix = 0.0f;    // 0..1
    float delayMix = 0.0f;     // 0..1
    float reverbSwitch = 1.0f; // 1 on, 0 off
    float delaySwitch = 1.0f;  // 1 on, 0 off
    float bypassFade = 0.0f;   // 1 bypassed

    // One step of every value toward target.
    void approach(const MixValues& target, float coef)
    {
        outputGain += coef * (target.outputGain - outputGain);
        reverbMix += coef * (target.reverbMix - reverbMix);
        delayMix += coef * (target.delayMix - delayMix);
        reverbSwitch += coef * (target.reverbSwitch - reverbSwitch);
        delaySwitch += coef * (target.delaySwitch - delaySwitch);
        bypassFade += coef * (target.bypassFade - bypassFade);
    }
};

// The four macros as the stages see them, smoothed at control ticks.
struct Macros
{
    float ns1 = 0.0f;        // 0..1
    float quality = 0.25f;   // 0..1
    float aggression = 0.0f; // -1..+1, 0 neutral
    float leveler = 0.4f;    // 0..1

    // One step of every value toward target.
    void approach(const Macros& target, float coef)
    {
        ns1 += coef * (target.ns1 - ns1);
        quality += coef * (target.quality - quality);
        aggression += coef * (target.aggression - aggression);
        leveler += coef * (target.leveler - leveler);
    }
};

} // namespace cdv
