/*
 * Parses a .vstpreset held in memory. It checks the tag, reads the chunk list's offset from the
 * header, validates the list against the data size, and returns the bytes of the first "Comp"
 * chunk. Each offset and length is checked as a signed 64-bit value before any bytes are read
 * there, so truncated or malformed data gives a Failure that names the file.
 */
#include "Vst3PresetFile.h"

#include <cstring>

namespace cdvrender
{
namespace
{
// The file's layout: a header (the tag "VST3", a version, the plug-in's class ID as 32 ASCII
// characters, the offset of the chunk list), the chunks' data, then the chunk list (the tag
// "List", a count, then per chunk its tag, offset and size). Numbers are little-endian.
constexpr size_t kHeaderSize = 4 + 4 + 32 + 8;
// The header is 48 bytes: the list offset sits at byte 40, after the 4-byte tag, the 4-byte
// version and the 32-byte class ID.
constexpr size_t kListHeaderSize = 4 + 4;
// Each entry is a 4-byte tag, an 8-byte offset and an 8-byte size, 20 bytes in all.
constexpr size_t kEntrySize = 4 + 8 + 8;

juce::int64 readInt64(const char* at)
{
    return static_cast<juce::int64>(juce::ByteOrder::littleEndianInt64(at));
}

juce::int32 readInt32(const char* at)
{
    return static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(at));
}
} // namespace

bool looksLikeVst3Preset(const juce::MemoryBlock& data)
{
    return data.getSize() >= 4 && std::memcmp(data.getData(), "VST3", 4) == 0;
}

std::string classIdOfVst3Preset(const juce::MemoryBlock& data)
{
    if (data.getSize() < kHeaderSize)
        return {};
    // Bytes 8 to 39, returned as stored, with no check that they are ASCII.
    return std::string(static_cast<const char*>(data.getData()) + 8, 32);
}

std::variant<juce::MemoryBlock, Failure> componentStateOfVst3Preset(const juce::File& file,
                                                                    const juce::MemoryBlock& data)
{
    const auto damaged = [&](const std::string& why) -> Failure
    {
        return {exitInputUnreadable,
                file.getFullPathName().toStdString() + ": a damaged VST3 preset: " + why};
    };
    const auto* bytes = static_cast<const char*>(data.getData());
    const auto size = static_cast<juce::int64>(data.getSize());
    if (!looksLikeVst3Preset(data))
        return Failure{exitInputUnreadable,
                       file.getFullPathName().toStdString() + " is not a VST3 preset"};
    if (size < static_cast<juce::int64>(kHeaderSize))
        return damaged("it ends inside its header");

    const juce::int64 listAt = readInt64(bytes + 40);
    // The list must start after the header and leave room for its 8-byte header. The comparison
    // uses size - 8 rather than listAt + 8, so a huge offset cannot overflow.
    if (listAt < static_cast<juce::int64>(kHeaderSize) ||
        listAt > size - static_cast<juce::int64>(kListHeaderSize) ||
        std::memcmp(bytes + listAt, "List", 4) != 0)
        return damaged("its list of chunks is missing or cut short");
    const juce::int32 count = readInt32(bytes + listAt + 4);
    // Negative counts are rejected first. Example: at listAt 1000 with 3 entries, the list needs
    // 1000 + 8 + 60 = 1068 bytes, so a 1060-byte file fails.
    if (count < 0 ||
        listAt + static_cast<juce::int64>(kListHeaderSize) +
                static_cast<juce::int64>(count) * static_cast<juce::int64>(kEntrySize) >
            size)
        return damaged("its list of chunks is cut short");

    for (juce::int32 i = 0; i < count; ++i)
    {
        const char* entry = bytes + listAt + static_cast<juce::int64>(kListHeaderSize) +
                            static_cast<juce::int64>(i) * static_cast<juce::int64>(kEntrySize);
        // Only the first "Comp" entry is used; every other chunk is skipped.
        if (std::memcmp(entry, "Comp", 4) != 0)
            continue;
        const juce::int64 at = readInt64(entry + 4);
        const juce::int64 length = readInt64(entry + 12);
        // at > size is tested first, so size - at is never negative; comparing length with it
        // avoids the overflow that at + length could cause.
        if (at < static_cast<juce::int64>(kHeaderSize) || length < 0 || at > size ||
            length > size - at)
            return damaged("its plug-in state lies outside the file");
        return juce::MemoryBlock(bytes + at, static_cast<size_t>(length));
    }
    return damaged("it holds no plug-in state (no component chunk)");
}

} // namespace cdvrender
