#pragma once

#include "engine/ParameterTable.h"

#include <optional>
#include <string>

namespace cdvrender
{

// One setting a render ran with, as its summary and plots show it: the short label, the value
// text, and the parameter it is (none for the tempo), by which the plots choose its colour.
struct SettingLabel
{
    std::string label;
    std::string value;
    std::optional<cdv::Parameter> parameter;
};

} // namespace cdvrender
