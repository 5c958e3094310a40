#pragma once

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

// Four-point Catmull-Rom read between taps p1 and p2 at fraction f.
inline float catmullRom(float p0, float p1, float p2, float p3, float f)
{
    const float c1 = 0.5f * (p2 - p0);
    const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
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

} // namespace cdv
