// The module's VST3 entry point. The framework's own entry point is compiled under another name
// (see src/CMakeLists.txt); this one hands out its factory behind a proxy whose instances are
// the component and controller proxies, which work around what the framework's wrapper does
// wrong in some hosts.
#include "Vst3ComponentProxy.h"
#include "Vst3ControllerProxy.h"

#include <atomic>
#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace cdv::vst3
{
namespace
{

using namespace Steinberg;

class FactoryProxy;
FactoryProxy* sharedFactory = nullptr;

// Wraps a new instance of the framework's factory; takes over the caller's reference to it.
FUnknown* adapt(FUnknown* instance)
{
    FUnknown* proxy = makeComponentProxy(instance);
    if (proxy == nullptr)
        proxy = makeControllerProxy(instance);
    if (proxy == nullptr)
        return instance;
    instance->release();
    return proxy;
}

class FactoryProxy final : public Shared<IPluginFactory3>
{
public:
    explicit FactoryProxy(IPluginFactory* factoryIn)
        : factory(factoryIn), factory2(queryOf<IPluginFactory2>(factoryIn)),
          factory3(queryOf<IPluginFactory3>(factoryIn))
    {
    }

    ~FactoryProxy() override
    {
        if (factory3 != nullptr)
            factory3->release();
        if (factory2 != nullptr)
            factory2->release();
        factory->release();
        if (sharedFactory == this)
            sharedFactory = nullptr;
    }

    // IPluginFactory
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        return factory->getFactoryInfo(info);
    }
    int32 PLUGIN_API countClasses() override { return factory->countClasses(); }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        return factory->getClassInfo(index, info);
    }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString interfaceId, void** obj) override
    {
        if (obj == nullptr || interfaceId == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        FUnknown* instance = nullptr;
        const tresult created = factory->createInstance(cid, FUnknown::iid, (void**)&instance);
        if (created != kResultOk || instance == nullptr)
            return created != kResultOk ? created : kNoInterface;
        FUnknown* adapted = adapt(instance);
        TUID asked;
        std::memcpy(asked, interfaceId, sizeof(TUID));
        const tresult result = adapted->queryInterface(asked, obj);
        adapted->release();
        return result;
    }

    // IPluginFactory2
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
    {
        return factory2 != nullptr ? factory2->getClassInfo2(index, info) : kNotImplemented;
    }

    // IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        return factory3 != nullptr ? factory3->getClassInfoUnicode(index, info) : kNotImplemented;
    }
    tresult PLUGIN_API setHostContext(FUnknown* context) override
    {
        return factory3 != nullptr ? factory3->setHostContext(context) : kNotImplemented;
    }

private:
    IPluginFactory* const factory;
    IPluginFactory2* const factory2;
    IPluginFactory3* const factory3;
};

} // namespace
} // namespace cdv::vst3

// Like the framework's entry point: one factory while any host reference to it lives, and a new
// reference for every call.
extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using cdv::vst3::sharedFactory;
    if (sharedFactory == nullptr)
    {
        Steinberg::IPluginFactory* factory = juceGetPluginFactory();
        if (factory == nullptr)
            return nullptr;
        sharedFactory = new cdv::vst3::FactoryProxy(factory);
    }
    else
    {
        sharedFactory->addRef();
    }
    return sharedFactory;
}
