#pragma once

#include "CommandLine.h"

namespace cdvrender
{

// Renders the built-in phrase through all twelve voicings into the folder, with a WAV and a
// PNG per voicing and the dry phrase beside them, then prints one table row per voicing.
int runDemo(const RenderOptions& options);

} // namespace cdvrender
