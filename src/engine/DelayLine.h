#pragma once

#include "StereoSample.h"

#include <cstddef>
#include <vector>

namespace cdv
{

// Length of a circular line holding `seconds` at fs: the smallest power of two that is at
// least 16 and at least trunc(fs x seconds) + 8, so reads wrap with a mask.
inline int powerOfTwoLength(float fs, float seconds)
{
    const int needed = static_cast<int>(fs * seconds) + 8;
    int size = 16;
    while (size < needed)
        size *= 2;
    return size;
}

// Sizes a line to a power of two, zero-filled; returns its mask.
inline int sizeLine(std::vector<float>& line, float fs, float seconds)
{
    line.assign(static_cast<size_t>(powerOfTwoLength(fs, seconds)), 0.0f);
    return static_cast<int>(line.size()) - 1;
}

// Four-point Catmull-Rom read between taps p1 and p2 at fraction f; T is float or
// StereoSample.
template <typename T> T catmullRom(T p0, T p1, T p2, T p3, T f)
{
    const T c1 = 0.5f * (p2 - p0);
    const T c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const T c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
    return ((c3 * f + c2) * f + c1) * f + p1;
}

// Fractional read of a masked line: with w the current write index and i = trunc(d),
// taps are line[w - i], line[w - i - 1], line[w - i - 2], line[w - i - 3].
inline float readCubic(const float* line, int mask, int w, float d)
{
    const int i = static_cast<int>(d);
    const float f = d - static_cast<float>(i);
    const int base = w - i;
    return catmullRom(line[base & mask], line[(base - 1) & mask], line[(base - 2) & mask],
                      line[(base - 3) & mask], f);
}

// The same read on two lines of one length at once: lane c of d and the result belong to
// line c, written at index w[c].
inline StereoSample readCubic(const float* const* lines, int mask, const int* w, StereoSample d)
{
    const float* left = lines[0];
    const float* right = lines[1];
    const int baseLeft = w[0] - static_cast<int>(d[0]);
    const int baseRight = w[1] - static_cast<int>(d[1]);
    const auto tap = [&](int k)
    { return stereo(left[(baseLeft - k) & mask], right[(baseRight - k) & mask]); };
    const StereoSample whole =
        __builtin_convertvector(__builtin_convertvector(d, StereoMask), StereoSample);
    return catmullRom(tap(0), tap(1), tap(2), tap(3), d - whole);
}

// Four fractional reads of one masked line at once, lane j its own read: base[j] is the write
// index minus trunc(delay) (unmasked), fraction[j] the rest of the delay. A read's four taps are
// neighbours in the line, oldest first from base - 3: unless they wrap, one load each, and a
// transpose sorts them by tap; where they wrap, tap by tap.
inline StereoSample readCubicFour(const float* line, int mask, StereoMask base,
                                  StereoSample fraction)
{
    const StereoMask oldest = (base - 3) & mask;
    const StereoMask wraps = oldest > mask - 3;
    StereoSample taps[4];
    if ((wraps[0] | wraps[1] | wraps[2] | wraps[3]) == 0)
    {
        taps[3] = loadFour(line + oldest[0]);
        taps[2] = loadFour(line + oldest[1]);
        taps[1] = loadFour(line + oldest[2]);
        taps[0] = loadFour(line + oldest[3]);
        transpose(taps[3], taps[2], taps[1], taps[0]);
    }
    else
        for (int k = 0; k < 4; ++k)
        {
            const StereoMask at = (base - k) & mask;
            taps[k] = StereoSample{line[at[0]], line[at[1]], line[at[2]], line[at[3]]};
        }
    return catmullRom(taps[0], taps[1], taps[2], taps[3], fraction);
}

} // namespace cdv
