#pragma once

#include "CommandLine.h"

namespace cdvrender
{

// Renders the take through all twelve voicings into the folder: one WAV per voicing, a copy
// of each at the take's integrated loudness, and one comparison sheet; prints a table of the
// loudness and meter figures.
int runCompare(const RenderOptions& options);

} // namespace cdvrender
