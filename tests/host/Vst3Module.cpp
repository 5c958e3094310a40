/*
 * Loads the built plug-in module once per process and shares it among callers. load() returns the
 * instance a weak pointer still refers to, or builds a new one under a lock. The constructor opens
 * the library and calls the platform's entry function; the destructor calls the exit function if
 * exported, before the library member closes. factory() looks GetPluginFactory up again on every
 * call.
 */
#include "Vst3Module.h"

#include <pluginterfaces/base/fplatform.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace cdvhost
{

namespace
{
// The entry points are plain C functions; on Windows the SDK declares them without
// PLUGIN_API, as the module exports them.
#if JUCE_WINDOWS
using EnterFn = bool (*)();
constexpr const char* kEnter = "InitDll";
constexpr const char* kExit = "ExitDll";
// On Windows a module without InitDll is accepted, and the constructor then counts it as entered.
constexpr bool kEnterRequired = false;
#else
using EnterFn = bool (*)(void*);
constexpr const char* kEnter = "ModuleEntry";
constexpr const char* kExit = "ModuleExit";
constexpr bool kEnterRequired = true;
#endif
using ExitFn = bool (*)();
using FactoryFn = Steinberg::IPluginFactory*(PLUGIN_API*)();

std::mutex loadLock;
// Weak, so this record never keeps the module open: after the last shared_ptr goes, lock() yields
// null and the next load() opens and enters it again.
std::weak_ptr<Vst3Module> loaded;
} // namespace

std::shared_ptr<Vst3Module> Vst3Module::load()
{
    // The lock covers both the check and the creation, so two threads cannot both construct a
    // module and run the entry function twice.
    const std::lock_guard<std::mutex> lock(loadLock);
    auto module = loaded.lock();
    if (module == nullptr)
    {
        // reset(new ...) because the constructor is private, which make_shared cannot reach.
        module.reset(new Vst3Module());
        loaded = module;
    }
    return module;
}

Vst3Module::Vst3Module()
{
    if (!library.open(CINDERVALE_VST3_MODULE))
        throw std::runtime_error("cannot open " + std::string(CINDERVALE_VST3_MODULE));
    auto enter = reinterpret_cast<EnterFn>(library.getFunction(kEnter));
    if (enter == nullptr && kEnterRequired)
        throw std::runtime_error(std::string("the module has no ") + kEnter);
#if JUCE_WINDOWS
    const bool entered = enter == nullptr || enter();
#else
    const bool entered = enter(library.getNativeHandle());
#endif
    if (!entered)
        throw std::runtime_error(std::string(kEnter) + " failed");
}

Vst3Module::~Vst3Module()
{
    // Runs in the destructor body, before the library member itself is closed, so ExitDll or
    // ModuleExit is still callable.
    if (auto exit = reinterpret_cast<ExitFn>(library.getFunction(kExit)))
        exit();
}

Steinberg::IPluginFactory* Vst3Module::factory()
{
    auto getFactory = reinterpret_cast<FactoryFn>(library.getFunction("GetPluginFactory"));
    if (getFactory == nullptr)
        throw std::runtime_error("the module has no GetPluginFactory");
    Steinberg::IPluginFactory* result = getFactory();
    if (result == nullptr)
        throw std::runtime_error("GetPluginFactory gave no factory");
    return result;
}

} // namespace cdvhost
