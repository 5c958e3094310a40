#pragma once

#include <string>
#include <vector>

// The one-channel WAV files an Ardour session keeps its audio in: read them (through the
// framework's WAV reader), and write new samples into one in place (same length and sample
// format), so that the session's own headers, and Ardour's idea of the file, stay as they were.
namespace cdvdaw
{
std::vector<float> readWav(const std::string& path);
void overwriteWav(const std::string& path, const std::vector<float>& samples);
} // namespace cdvdaw
