#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Both channels' samples side by side in one vector register, so the per-channel stages run
// the two channels with one instruction stream. Lane 0 is the left (or only) channel, lane 1
// the right; lanes 2 and 3 pad the vector to a full register. Every operation is lane-wise
// and the same IEEE operation as on a single float, so a lane computes exactly what the
// scalar code computes for that channel.
namespace cdv
{

#if defined(__GNUC__) || defined(__clang__)
using StereoSample = float __attribute__((vector_size(16)));
using StereoMask = int32_t __attribute__((vector_size(16)));
#else
#error "The engine needs the GCC/Clang vector extensions (vector_size)."
#endif

inline StereoSample stereo(float left, float right)
{
    return StereoSample{left, right, 0.0f, 0.0f};
}

inline StereoSample splat(float v)
{
    return StereoSample{v, v, v, v};
}

// The lanes moved up by one, lane 0 taking first and the top lane dropping out: a pipeline
// step when the lanes hold the stages of a cascade.
inline StereoSample shiftLanesUp(StereoSample v, float first)
{
#if defined(__clang__)
    StereoSample s = __builtin_shufflevector(v, v, 0, 0, 1, 2);
#else
    StereoSample s = __builtin_shuffle(v, StereoMask{0, 0, 1, 2});
#endif
    s[0] = first;
    return s;
}

// Lanes 2 and 3 moved down to lanes 0 and 1 (and kept in 2 and 3): the second half of a vector
// that holds two pairs.
inline StereoSample upperHalf(StereoSample v)
{
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 2, 3, 2, 3);
#else
    return __builtin_shuffle(v, StereoMask{2, 3, 2, 3});
#endif
}

// Lanes i0..i3 of the pair (a, b): 0-3 are a's lanes, 4-7 b's.
template <int i0, int i1, int i2, int i3> StereoSample interleave(StereoSample a, StereoSample b)
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, i0, i1, i2, i3);
#else
    return __builtin_shuffle(a, b, StereoMask{i0, i1, i2, i3});
#endif
}

// The 4 x 4 transpose: lane k of vector m becomes lane m of vector k. Turns four samples of
// four lines into four steps of the four lines side by side, and back.
inline void transpose(StereoSample& a, StereoSample& b, StereoSample& c, StereoSample& d)
{
    const StereoSample lowAB = interleave<0, 4, 1, 5>(a, b);
    const StereoSample lowCD = interleave<0, 4, 1, 5>(c, d);
    const StereoSample highAB = interleave<2, 6, 3, 7>(a, b);
    const StereoSample highCD = interleave<2, 6, 3, 7>(c, d);
    a = interleave<0, 1, 4, 5>(lowAB, lowCD);
    b = interleave<2, 3, 6, 7>(lowAB, lowCD);
    c = interleave<0, 1, 4, 5>(highAB, highCD);
    d = interleave<2, 3, 6, 7>(highAB, highCD);
}

// Four floats from memory as a vector, and back; no alignment needed.
inline StereoSample loadFour(const float* p)
{
    StereoSample v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFour(float* p, StereoSample v)
{
    std::memcpy(p, &v, sizeof v);
}

// Lane 0 of four consecutive vectors, four samples of the first channel side by side.
inline StereoSample firstChannelOfFour(const StereoSample* p)
{
    return StereoSample{p[0][0], p[1][0], p[2][0], p[3][0]};
}

// Whether every lane of a holds the very bits of the same lane of b.
inline bool sameBits(StereoSample a, StereoSample b)
{
    const StereoMask same = reinterpret_cast<StereoMask>(a) == reinterpret_cast<StereoMask>(b);
    return (same[0] & same[1] & same[2] & same[3]) != 0;
}

// Sample i of out gets x[i] in its first lane and silence in the others (a mono signal into
// the stereo form), four samples at a time.
inline void toFirstLanes(const float* x, StereoSample* out, int n)
{
    const StereoSample silence = splat(0.0f);
    const int whole = n & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        const StereoSample v = loadFour(x + i);
        out[i] = interleave<0, 4, 4, 4>(v, silence);
        out[i + 1] = interleave<1, 4, 4, 4>(v, silence);
        out[i + 2] = interleave<2, 4, 4, 4>(v, silence);
        out[i + 3] = interleave<3, 4, 4, 4>(v, silence);
    }
    for (int i = whole; i < n; ++i)
        out[i] = StereoSample{x[i], 0.0f, 0.0f, 0.0f};
}

// Lane-wise choice: a where the mask is set, b elsewhere. The vector conditional keeps the
// select in the floating-point domain (integer bit operations on float data cost a bypass
// delay on the critical path).
inline StereoSample pick(StereoMask m, StereoSample a, StereoSample b)
{
    return m ? a : b;
}

inline StereoMask pick(StereoMask m, StereoMask a, StereoMask b)
{
    return m ? a : b;
}

inline float pick(bool c, float a, float b)
{
    return c ? a : b;
}

inline StereoSample magnitude(StereoSample x)
{
    return reinterpret_cast<StereoSample>(
        reinterpret_cast<StereoMask>(x) &
        StereoMask{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

inline float magnitude(float x)
{
    return std::fabs(x);
}

// std::min and std::max lane by lane, with their answers when a lane is NaN.
inline StereoSample lesser(StereoSample a, StereoSample b)
{
    return pick(b < a, b, a);
}

inline StereoSample greater(StereoSample a, StereoSample b)
{
    return pick(a < b, b, a);
}

inline float lesser(float a, float b)
{
    return b < a ? b : a;
}

inline float greater(float a, float b)
{
    return a < b ? b : a;
}

// std::clamp lane by lane.
template <typename T> T clampTo(T v, T lo, T hi)
{
    return pick(v < lo, lo, pick(hi < v, hi, v));
}

} // namespace cdv
