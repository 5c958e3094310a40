#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace cdv::lv2
{
// The data of the feature with this URI in a host's list, or null when the host gives none.
inline void* featureData(const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}
} // namespace cdv::lv2
