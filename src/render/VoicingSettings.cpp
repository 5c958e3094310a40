#include "VoicingSettings.h"

#include "engine/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>

namespace cdvrender
{

std::vector<ParameterSetting> voicingSettings(int voicing)
{
    std::vector<ParameterSetting> settings;
    for (const auto& parameter : cdv::kParameterTable)
    {
        if (!cdv::setByVoicing(parameter))
            continue;
        const float value = cdv::factoryPresetValue(parameter, voicing);
        // Numbers to the parameters' step of a tenth; a voicing or a switch as its index.
        const std::string text = parameter.kind == cdv::ParameterKind::number
                                     ? juce::String(value, 1).toStdString()
                                     : std::to_string(std::lround(value));
        settings.push_back({parameter.id, text});
    }
    return settings;
}

} // namespace cdvrender
