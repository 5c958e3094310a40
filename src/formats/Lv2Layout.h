#pragma once

#include <cstdint>

// The LV2 bundle's plug-ins and their port numbering, shared by the entry points and by the
// build step that writes their metadata. The stereo URI is the build's (CINDERVALE_LV2_URI,
// also the framework wrapper's); the mono plug-in's adds ":mono".
namespace cdv::lv2
{
inline constexpr const char* kStereoUri = CINDERVALE_LV2_URI;
inline constexpr const char* kMonoUri = CINDERVALE_LV2_URI ":mono";

// The framework wrapper's ports after the audio ones: events in and out, latency,
// free-wheeling and enabled. The parameter ports come after these.
inline constexpr uint32_t kWrapperControlPorts = 5;

inline uint32_t firstParameterPort(int channels)
{
    return uint32_t(2 * channels) + kWrapperControlPorts;
}
} // namespace cdv::lv2
