#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <optional>

// Reads a number that a host hands over as an atom type and a body: in an event (a time
// position's tempo) or an option (a block length). Hosts differ in the width they give a
// type: some hand an atom:Int as eight bytes. Any width that holds the type's value whole is
// taken; anything else is no number.
namespace cdv::lv2
{
struct NumberTypes
{
    LV2_URID atomInt = 0;
    LV2_URID atomLong = 0;
    LV2_URID atomFloat = 0;
    LV2_URID atomDouble = 0;

    static NumberTypes map(const LV2_URID_Map& m)
    {
        return {m.map(m.handle, LV2_ATOM__Int), m.map(m.handle, LV2_ATOM__Long),
                m.map(m.handle, LV2_ATOM__Float), m.map(m.handle, LV2_ATOM__Double)};
    }
};

namespace detail
{
template <typename T> T load(const void* body)
{
    T value;
    std::memcpy(&value, body, sizeof value);
    return value;
}
} // namespace detail

inline std::optional<double> readNumber(const NumberTypes& types, LV2_URID type, uint32_t size,
                                        const void* body)
{
    using detail::load;
    if (body == nullptr || type == 0)
        return std::nullopt;
    if (type == types.atomInt || type == types.atomLong)
    {
        if (size == sizeof(int32_t))
            return double(load<int32_t>(body));
        if (size == sizeof(int64_t))
            return double(load<int64_t>(body));
    }
    if (type == types.atomFloat && size == sizeof(float))
        return double(load<float>(body));
    if (type == types.atomDouble && size == sizeof(double))
        return load<double>(body);
    return std::nullopt;
}

inline std::optional<double> readNumber(const NumberTypes& types, const LV2_Atom* atom)
{
    if (atom == nullptr)
        return std::nullopt;
    return readNumber(types, atom->type, atom->size, atom + 1);
}
} // namespace cdv::lv2
