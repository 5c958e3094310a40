#pragma once

#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// What the fuzz targets share: the framework set-up, a reader over the fuzzer's bytes and the
// invariants every input must keep. A broken invariant aborts, so libFuzzer keeps the input.
namespace cdvfuzz
{
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void ensureFramework()
{
    // Lives for the whole process; the fuzzer never returns from its loop.
    static auto* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

class ByteReader
{
public:
    ByteReader(const uint8_t* d, size_t n) : data(d), size(n) {}

    bool empty() const { return pos >= size; }
    uint8_t u8() { return pos < size ? data[pos++] : 0; }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    float f32()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(u8()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

using Values = std::array<float, cdv::ids::count>;

inline Values parameterValues(CindervaleAudioProcessor& p)
{
    Values v{};
    for (int i = 0; i < cdv::ids::count; ++i)
        v[size_t(i)] = p.apvts.getRawParameterValue(cdv::ids::all[i])->load();
    return v;
}

// What a saved state holds for these values: a NaN a host left behind is saved as the default.
inline Values savedForm(CindervaleAudioProcessor& p, Values v)
{
    for (int i = 0; i < cdv::ids::count; ++i)
        if (std::isnan(v[size_t(i)]))
        {
            const auto* parameter = p.apvts.getParameter(cdv::ids::all[i]);
            v[size_t(i)] = parameter->convertFrom0to1(parameter->getDefaultValue());
        }
    return v;
}

inline bool sameValues(const Values& a, const Values& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

// Every parameter finite, inside its range and on its step.
// Fails unless the two sets of values are the same, showing both.
inline void expectSameValues(const Values& expected, const Values& actual, const char* what)
{
    if (sameValues(expected, actual))
        return;
    for (int i = 0; i < cdv::ids::count; ++i)
        std::fprintf(stderr, "%-11s %.9g -> %.9g\n", cdv::ids::all[i], double(expected[size_t(i)]),
                     double(actual[size_t(i)]));
    fail(what);
}

// Every parameter holds a legal value, except that one a host set to NaN may still hold it
// (the framework stores what it is sent; the processor reads it as the default).
inline void checkParametersLegal(CindervaleAudioProcessor& p, bool hostNaNAllowed = false)
{
    for (const char* id : cdv::ids::all)
    {
        const float v = p.apvts.getRawParameterValue(id)->load();
        const auto range = p.apvts.getParameterRange(id);
        if (hostNaNAllowed && std::isnan(v))
            continue;
        if (!std::isfinite(v))
            fail("parameter not finite");
        if (v < range.start || v > range.end)
            fail("parameter outside its range");
        if (range.snapToLegalValue(v) != v)
            fail("parameter off its step");
    }
}

inline void checkOutput(const juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const float y = buffer.getSample(ch, i);
            if (!std::isfinite(y))
                fail("output sample not finite");
            if (std::fabs(y) >= 4.0f)
                fail("output sample at or above the bound of 4");
        }
}

inline void checkMeters(const CindervaleAudioProcessor& p)
{
    const auto m = p.meterSnapshot.load();
    for (const float value :
         {m.cleanReductionDb, m.gainReductionDb, m.harmonicsLevel, m.inputLevelDb, m.outputLevelDb})
        if (std::isnan(value))
            fail("meter is NaN");
}

inline void fillNoise(juce::AudioBuffer<float>& buffer, int channels, int samples, uint32_t& seed,
                      float level)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            buffer.setSample(ch, i, float(int32_t(seed)) * (level / 2147483648.0f));
        }
}
} // namespace cdvfuzz
