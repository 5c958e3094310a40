#pragma once

#include <cstdint>

// The byte language of the parameter-sequence fuzz target, shared with the corpus maker.
//
// byte 0: layout (0 stereo, 1 mono, 2 mono in, stereo out; modulo 3)
// byte 1: sample-rate index into kRates (modulo its size)
// then operations until the bytes run out, each an opcode byte (modulo kOpCount) and its
// arguments:
//   kSetParameter: index (modulo 11); mode; if mode < 0x80 a 16-bit normalised value
//                  (0..65535 over 0..1), else a raw 32-bit float as a misbehaving host might
//                  send it (out of range, infinite or NaN)
//   kProcess:      16-bit block size (modulo 4097); input kind (modulo kInputKinds); level
//   kTempo:        mode (modulo 4: no position, no tempo, 16-bit bpm over 0..1000, raw float)
//   kPrepare:      sample-rate index
//   kStateRoundTrip: no arguments; save, disturb, reload, and check every value returned
namespace cdvfuzz::ops
{
enum Op : uint8_t
{
    kSetParameter = 0,
    kProcess,
    kTempo,
    kPrepare,
    kStateRoundTrip,
    kOpCount
};

enum Input : uint8_t
{
    kSilence = 0,
    kNoise,
    kDc,
    kImpulse,
    kNonFinite, // NaN, infinities and 1e30 mixed into noise
    kSquare,
    kInputKinds
};

inline constexpr double kRates[] = {44100.0, 48000.0,  96000.0, 8000.0,
                                    22050.0, 192000.0, 88200.0, 176400.0};
inline constexpr int kRateCount = int(sizeof(kRates) / sizeof(kRates[0]));
inline constexpr int kMaxBlock = 4096;
inline constexpr int kPreparedBlock = 1024;
// Bounds one input's work, so the fuzzer keeps its pace.
inline constexpr long kMaxSamplesPerInput = 1L << 15;
inline constexpr int kMaxOpsPerInput = 512;
} // namespace cdvfuzz::ops
