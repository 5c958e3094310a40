#pragma once

#include <cstdint>

// The LV2 bundle's plug-ins and their ports, shared by the entry points and by the build step
// that writes their metadata. The stereo URI is the build's (CINDERVALE_LV2_URI); the mono
// plug-in's adds ":mono". Port indices, symbols and the state key are what saved sessions hold:
// they never change.
namespace cdv::lv2
{
inline constexpr const char* kStereoUri = CINDERVALE_LV2_URI;
inline constexpr const char* kMonoUri = CINDERVALE_LV2_URI ":mono";
inline constexpr const char* kUiUri = CINDERVALE_LV2_URI ":UI";
// The saved state: the processor's state blob as base64 text.
inline constexpr const char* kStateKey = CINDERVALE_LV2_URI ":StateString";

struct Variant
{
    const char* uri;
    const char* name;
    int channels;
};
inline constexpr Variant kVariants[] = {{kStereoUri, "Cindervale", 2},
                                        {kMonoUri, "Cindervale Mono", 1}};
inline constexpr int kNumVariants = 2;

// The ports of a plug-in with the given number of audio channels, in index order: audio in,
// audio out, the event input (host time), the event output, latency, free-wheeling, enabled,
// then one control input per parameter in host order.
struct PortMap
{
    int channels;

    constexpr uint32_t audioIn(int channel) const { return uint32_t(channel); }
    constexpr uint32_t audioOut(int channel) const { return uint32_t(channels + channel); }
    constexpr uint32_t events() const { return uint32_t(2 * channels); }
    constexpr uint32_t notify() const { return events() + 1; }
    constexpr uint32_t latency() const { return events() + 2; }
    constexpr uint32_t freeWheeling() const { return events() + 3; }
    constexpr uint32_t enabled() const { return events() + 4; }
    constexpr uint32_t firstParameter() const { return events() + 5; }
    constexpr uint32_t parameter(int index) const { return firstParameter() + uint32_t(index); }
};

// Room in the event ports: positions from the host, nothing out.
inline constexpr uint32_t kEventBufferBytes = 8192;

// The block length assumed when a host gives no maximum; longer blocks are run in pieces.
inline constexpr int kFallbackMaxBlock = 4096;
} // namespace cdv::lv2
