#pragma once

// Parameter identifiers, in host order.
namespace cdv::ids
{
inline constexpr const char* preset = "preset";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* ns1 = "ns1";
inline constexpr const char* quality = "quality";
inline constexpr const char* aggression = "aggression";
inline constexpr const char* leveler = "leveler";
inline constexpr const char* output = "output";
inline constexpr const char* reverbMix = "reverb_mix";
inline constexpr const char* reverbOn = "reverb_on";
inline constexpr const char* delayMix = "delay_mix";
inline constexpr const char* delayOn = "delay_on";

inline constexpr int count = 11;
inline constexpr const char* all[count] = {preset,     bypass,   ns1,    quality,
                                           aggression, leveler,  output, reverbMix,
                                           reverbOn,   delayMix, delayOn};
} // namespace cdv::ids
