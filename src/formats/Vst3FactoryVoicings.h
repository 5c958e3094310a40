#pragma once

// The twelve voicings as the VST3's factory programs. Ardour and the framework's own host list
// a VST3's factory presets only from a program-change parameter, by the program list of its
// unit or else by the parameter's step names (preset files they read only from folders outside
// the bundle, as the user's or the system's), and the framework's wrapper has no such
// parameter while the processor keeps its one nameless program. So the proxies add them: the
// controller proxy a program-change parameter behind the eleven and the list of names, the
// component proxy the program's settings in the block that carries the change.
#include "Vst3Interfaces.h"

#include "engine/FactoryPresets.h"
#include "engine/ParameterTable.h"
#include "engine/Voicings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace cdv::vst3
{

// Where the framework puts its own program-change parameter and program list ('prst'); the
// wrapper leaves both unused for a processor of one program.
inline constexpr Steinberg::Vst::ParamID kVoicingProgramId = 0x70727374;
inline constexpr Steinberg::Vst::ProgramListID kVoicingListId = 0x70727374;
inline constexpr Steinberg::int32 kNumVoicingPrograms = kNumPresets;

using VoicingValues = std::array<Steinberg::Vst::ParamValue, kNumParameters>;
using ParameterIds = std::array<Steinberg::Vst::ParamID, kNumParameters>;

// A program's name as the editor's voicing box shows it ("01. Classic Acoustic").
inline std::string voicingProgramName(int program)
{
    return voicingLabel(program);
}

// The program of a normalised program-change value, as the SDK's list parameters step it.
inline int voicingProgram(Steinberg::Vst::ParamValue normalised)
{
    const double clamped = normalised < 0.0 ? 0.0 : (normalised > 1.0 ? 1.0 : normalised);
    const int program = (int)(clamped * kNumVoicingPrograms);
    return program < kNumVoicingPrograms ? program : kNumVoicingPrograms - 1;
}

inline Steinberg::Vst::ParamValue voicingProgramValue(int program)
{
    return (Steinberg::Vst::ParamValue)program /
           (Steinberg::Vst::ParamValue)(kNumVoicingPrograms - 1);
}

// What a program sets, normalised, in host order: the voicing, its AUTO clean-up amount, every
// other parameter at its default.
inline VoicingValues voicingProgramSettings(int program)
{
    VoicingValues values{};
    for (int i = 0; i < kNumParameters; ++i)
    {
        const ParameterInfo& info = kParameterTable[i];
        const float plain = factoryPresetValue(info, program);
        values[(size_t)i] =
            ((double)plain - (double)info.minimum) / ((double)info.maximum - (double)info.minimum);
    }
    return values;
}

// The VST3 parameter IDs the framework's wrapper gives the parameters (a hash of the ID,
// without the sign bit), in host order: the wrapper's own hash is private to it, so this is a
// copy, which a host test checks against the IDs the wrapper gives. The controller proxy
// offers the programs only when the controller's own IDs are these.
inline ParameterIds voicingParameterIds()
{
    ParameterIds ids{};
    for (int i = 0; i < kNumParameters; ++i)
        ids[(size_t)i] =
            (Steinberg::Vst::ParamID)juce::String(kParameterTable[i].id).hashCode() & 0x7fffffffu;
    return ids;
}

} // namespace cdv::vst3
