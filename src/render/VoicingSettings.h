#pragma once

#include "CommandLine.h"

#include <vector>

namespace cdvrender
{

// What a voicing's factory preset sets by the voicing (the voicing itself and the clean-up its
// AUTO-TARGET recommends), as settings the renderer applies like --set; the factory preset
// leaves every other parameter at its default.
std::vector<ParameterSetting> voicingSettings(int voicing);

} // namespace cdvrender
