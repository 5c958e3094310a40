#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <memory>

namespace cdvhost
{

// The built VST3 module loaded the way a host of this platform loads one, with the platform's
// entry and exit calls around its life: on Linux dlopen, ModuleEntry (required) and ModuleExit
// before dlclose; on Windows LoadLibrary, InitDll and ExitDll (both optional) before
// FreeLibrary. A host loads a module once however many instances it makes, so every user of
// the module shares one load, entered once and left when the last user lets go of it.
class Vst3Module
{
public:
    static std::shared_ptr<Vst3Module> load();
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    // The module's GetPluginFactory: a new reference to its factory, the caller's to release.
    Steinberg::IPluginFactory* factory();

private:
    Vst3Module();
    juce::DynamicLibrary library;
};

} // namespace cdvhost
