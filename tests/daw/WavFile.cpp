#include "WavFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cdvdaw
{
namespace
{
struct Layout
{
    size_t dataOffset = 0;
    size_t dataBytes = 0;
    int format = 0; // 1 integer PCM, 3 float
    int bits = 0;
    int channels = 0;
};

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

std::vector<unsigned char> slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Layout parse(const std::vector<unsigned char>& b, const std::string& path)
{
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(path + ": not a RIFF WAVE file");
    Layout l;
    for (size_t pos = 12; pos + 8 <= b.size();)
    {
        const uint32_t size = le32(&b[pos + 4]);
        const unsigned char* body = &b[pos + 8];
        if (std::memcmp(&b[pos], "fmt ", 4) == 0 && size >= 16)
        {
            l.format = le16(body);
            l.channels = le16(body + 2);
            l.bits = le16(body + 14);
            if (l.format == 0xfffe && size >= 26) // extensible: the sub-format's first two bytes
                l.format = le16(body + 24);
        }
        else if (std::memcmp(&b[pos], "data", 4) == 0)
        {
            l.dataOffset = pos + 8;
            l.dataBytes = std::min<size_t>(size, b.size() - l.dataOffset);
            break;
        }
        pos += 8 + size + (size & 1);
    }
    if (l.dataOffset == 0 || l.channels != 1 ||
        !((l.format == 3 && l.bits == 32) || (l.format == 1 && (l.bits == 16 || l.bits == 24))))
        throw std::runtime_error(path + ": not a one-channel 16/24-bit or float WAV");
    return l;
}

size_t frameBytes(const Layout& l)
{
    return size_t(l.bits / 8);
}
} // namespace

std::vector<float> readWav(const std::string& path)
{
    const auto b = slurp(path);
    const Layout l = parse(b, path);
    const size_t n = l.dataBytes / frameBytes(l);
    std::vector<float> out(n);
    const unsigned char* p = &b[l.dataOffset];
    for (size_t i = 0; i < n; ++i, p += frameBytes(l))
    {
        if (l.format == 3)
            std::memcpy(&out[i], p, 4);
        else if (l.bits == 16)
            out[i] = float(int16_t(le16(p))) / 32768.0f;
        else
            out[i] =
                float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >>
                      8) /
                8388608.0f;
    }
    return out;
}

void overwriteWav(const std::string& path, const std::vector<float>& samples)
{
    auto b = slurp(path);
    const Layout l = parse(b, path);
    if (l.format != 3)
        throw std::runtime_error(path + ": expected a float session file");
    if (samples.size() * 4 != l.dataBytes)
        throw std::runtime_error(path + ": the input's length differs from the region's");
    std::memcpy(&b[l.dataOffset], samples.data(), l.dataBytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}
} // namespace cdvdaw
