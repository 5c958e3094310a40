#pragma once

// The VST3 interfaces the adapter speaks, from the SDK bundled with the framework. Their
// identifiers are defined once, by the framework's VST3 wrapper in the same module.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wconversion"
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vstspeaker.h>
#pragma GCC diagnostic pop

namespace cdv::vst3
{

inline bool sameInterface(const Steinberg::TUID asked, const Steinberg::FUID& known)
{
    return Steinberg::FUnknownPrivate::iidEqual(asked, known.toTUID());
}

} // namespace cdv::vst3
