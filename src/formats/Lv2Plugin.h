#pragma once

#include <lv2/core/lv2.h>

namespace cdv::lv2
{
// The bundle's plug-ins, in the order of Lv2Layout.h's variants: the stereo one, then the mono.
const LV2_Descriptor* pluginDescriptor(uint32_t index);
} // namespace cdv::lv2
