#pragma once

#include "CommandLine.h"

#include <string>

namespace cdvrender
{

// The file stem of a voicing's demo files: "07-classic-electric-clean".
std::string demoFileStem(int index, const std::string& voicingName);

// Renders the built-in phrase through all twelve voicings into the folder, with a WAV and a
// PNG per voicing and the dry phrase beside them, printing one table row per voicing.
int runDemo(const RenderOptions& options);

} // namespace cdvrender
