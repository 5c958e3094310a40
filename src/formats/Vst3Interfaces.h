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

#include <atomic>

namespace cdv::vst3
{

// The reference count each proxy keeps: one for its creator to start with; the last release
// deletes the proxy.
class RefCount
{
public:
    Steinberg::uint32 add() { return ++count; }
    template <typename Owner> Steinberg::uint32 release(Owner* owner)
    {
        const Steinberg::uint32 left = --count;
        if (left == 0)
            delete owner;
        return left;
    }

private:
    std::atomic<Steinberg::uint32> count{1};
};

inline bool sameInterface(const Steinberg::TUID asked, const Steinberg::FUID& known)
{
    return Steinberg::FUnknownPrivate::iidEqual(asked, known.toTUID());
}

} // namespace cdv::vst3
