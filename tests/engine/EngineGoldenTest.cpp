// The engine's output, bit for bit, for a few voicings and settings. The hot path may be
// restructured freely for speed, but the sound must not move: any change of arithmetic or its
// order shows up here. When the sound is changed on purpose, the failure message prints the
// new hashes to paste into the table. The hashes hold on every platform (Debug and Release,
// Linux and the Windows build): the engine and the test signals use maths functions of their
// own instead of the C runtime's, whose roundings differ.
#include "engine/DenormalMode.h"
#include "engine/GuitarEngine.h"
#include "engine/PortableMath.h"
#include "signals/PluckedGuitar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

struct Fnv
{
    uint64_t h = 1469598103934665603ull;
    void add(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
};

struct GoldenCase
{
    const char* name;
    int preset;
    int numChannels;
    float rate;
    int block;
    float ns1, quality, aggression, leveler;
    int morphTo;        // preset selected after one second, or -1
    bool switchOffWets; // reverb and delay switched off after two seconds
    float humHz;        // mains hum added to both channels (0: none); the take starts at 1.2 s
    uint64_t expected;
};

// Three seconds of the plucked take per case; the right channel is a quieter, delayed copy.
uint64_t render(const GoldenCase& c)
{
    // The processor flushes denormals for the engine, so the reference is taken that way too.
    cdv::DenormalMode ftz(true);
    cdvsig::PluckedGuitar guitar(c.rate);
    auto left = guitar.render(3.0f);
    if (c.humHz > 0.0f)
    {
        // A quiet first stretch lets the clean-up learn the hum, so its notches are cutting
        // when the playing starts.
        const size_t start = static_cast<size_t>(1.2f * c.rate);
        left.insert(left.begin(), start, 0.0f);
        left.resize(left.size() - start);
        for (size_t n = 0; n < left.size(); ++n)
        {
            const double ph = 6.283185307179586 * c.humHz * static_cast<double>(n) / c.rate;
            left[n] += static_cast<float>(0.003 * cdv::portable::sin(ph) +
                                          0.0015 * cdv::portable::sin(2.0 * ph) +
                                          0.001 * cdv::portable::sin(3.0 * ph + 0.5));
        }
    }
    std::vector<float> right(left.size(), 0.0f);
    for (size_t n = 7; n < left.size(); ++n)
        right[n] = 0.8f * left[n - 7];

    cdv::GuitarEngine engine;
    engine.prepare(c.rate, c.block);
    cdv::EngineParams p;
    p.preset = c.preset;
    p.ns1 = c.ns1;
    p.quality = c.quality;
    p.aggression = c.aggression;
    p.leveler = c.leveler;
    p.reverbMix = 0.3f;
    p.delayMix = 0.25f;

    Fnv hash;
    std::vector<float> l(static_cast<size_t>(c.block)), r(l.size());
    cdv::EngineMeters meters;
    for (size_t pos = 0; pos < left.size(); pos += static_cast<size_t>(c.block))
    {
        const float t = static_cast<float>(pos) / c.rate;
        if (c.morphTo >= 0 && t >= 1.0f)
            p.preset = c.morphTo;
        if (c.switchOffWets && t >= 2.0f)
            p.reverbOn = p.delayOn = false;
        const size_t n = std::min(static_cast<size_t>(c.block), left.size() - pos);
        std::copy_n(left.begin() + static_cast<long>(pos), n, l.begin());
        std::copy_n(right.begin() + static_cast<long>(pos), n, r.begin());
        float* ptrs[2] = {l.data(), r.data()};
        engine.process(ptrs, c.numChannels, static_cast<int>(n), p, meters);
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (size_t i = 0; i < n; ++i)
                hash.add(ptrs[ch][i]);
        for (float m : {meters.cleanReductionDb, meters.gainReductionDb, meters.harmonicsLevel,
                        meters.inputLevelDb, meters.outputLevelDb})
            hash.add(m);
    }
    return hash.h;
}

// The heaviest settings first (modulated voicing, every macro at full, both effects on), then
// the swell and glide voicing, the soft side of aggression in mono, a morph at 96 kHz, the
// effects fading out with an odd block size, hum the clean-up notches out (stereo, and mono
// at an odd block size), and a light mono setting.
const GoldenCase kCases[] = {
    {"heaviest_v6_stereo_48k", 6, 2, 48000.0f, 256, 1.0f, 1.0f, 1.0f, 1.0f, -1, false, 0.0f,
     0x05d18fe5a24bffa1ull},
    {"swell_v5_stereo_44k", 5, 2, 44100.0f, 256, 0.4f, 0.5f, 0.7f, 0.6f, -1, false, 0.0f,
     0x91224da82d713e0dull},
    {"soft_v10_mono_48k", 10, 1, 48000.0f, 256, 0.6f, 0.3f, 0.1f, 0.5f, -1, false, 0.0f,
     0xe26d6fa9db9709ebull},
    {"morph_v0_to_v11_stereo_96k", 0, 2, 96000.0f, 512, 0.5f, 0.25f, 0.5f, 0.4f, 11, false, 0.0f,
     0xe20cd70ce97253baull},
    {"fadeout_v2_stereo_48k_block100", 2, 2, 48000.0f, 100, 0.8f, 0.0f, 0.9f, 0.3f, -1, true, 0.0f,
     0x1371d7c49683eaa4ull},
    {"hum60_v6_stereo_48k", 6, 2, 48000.0f, 256, 1.0f, 1.0f, 1.0f, 1.0f, -1, false, 60.0f,
     0x5b9c8cbcf494b3bcull},
    {"hum50_v3_mono_44k_block100", 3, 1, 44100.0f, 100, 0.7f, 0.4f, 0.3f, 0.5f, -1, false, 50.0f,
     0x9be52e3eee44151cull},
    {"light_v8_mono_44k", 8, 1, 44100.0f, 64, 0.0f, 0.1f, 0.5f, 0.0f, -1, false, 0.0f,
     0xdf36da3e45affbf3ull},
};

} // namespace

TEST(EngineGolden, OutputIsBitExact)
{
    for (const GoldenCase& c : kCases)
    {
        const uint64_t h = render(c);
        EXPECT_EQ(h, c.expected) << c.name << ": got 0x" << std::hex << h;
    }
}
