#include "Vst3ControllerProxy.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace cdv::vst3
{

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;

// Whether a step's text is a plain number: then the steps are values, not names.
bool isNumberText(const String128 text)
{
    std::string narrow;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
    {
        if (text[i] > 127)
            return false;
        narrow += (char)text[i];
    }
    const char* begin = narrow.c_str();
    char* end = nullptr;
    std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ')
        ++end;
    return *end == 0;
}

class ControllerProxy final : public IEditController
{
public:
    explicit ControllerProxy(IEditController* controllerIn) : controller(controllerIn) {}
    ~ControllerProxy() { controller->release(); }

    // FUnknown
    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (sameInterface(interfaceId, FUnknown::iid) ||
            sameInterface(interfaceId, IPluginBase::iid) ||
            sameInterface(interfaceId, IEditController::iid))
        {
            addRef();
            *obj = static_cast<IEditController*>(this);
            return kResultOk;
        }
        // Everything else, the connection point included, is the controller's own.
        return controller->queryInterface(interfaceId, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.add(); }
    uint32 PLUGIN_API release() override { return refs.release(this); }

    // IPluginBase
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        return controller->initialize(context);
    }
    tresult PLUGIN_API terminate() override { return controller->terminate(); }

    // IEditController
    tresult PLUGIN_API setComponentState(IBStream* state) override
    {
        return controller->setComponentState(state);
    }
    tresult PLUGIN_API setState(IBStream* state) override { return controller->setState(state); }
    tresult PLUGIN_API getState(IBStream* state) override { return controller->getState(state); }
    int32 PLUGIN_API getParameterCount() override { return controller->getParameterCount(); }
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override
    {
        const tresult result = controller->getParameterInfo(paramIndex, info);
        if (result == kResultOk && hasNamedSteps(info))
            info.flags |= ParameterInfo::kIsList;
        return result;
    }
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                             String128 string) override
    {
        return controller->getParamStringByValue(id, valueNormalized, string);
    }
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                             ParamValue& valueNormalized) override
    {
        return controller->getParamValueByString(id, string, valueNormalized);
    }
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override
    {
        return controller->normalizedParamToPlain(id, valueNormalized);
    }
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override
    {
        return controller->plainParamToNormalized(id, plainValue);
    }
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override
    {
        return controller->getParamNormalized(id);
    }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
    {
        return controller->setParamNormalized(id, value);
    }
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override
    {
        return controller->setComponentHandler(handler);
    }
    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        return controller->createView(name);
    }

private:
    // A switch (two steps) stays a switch; bypass, program and read-only parameters keep
    // their own meaning.
    bool hasNamedSteps(const ParameterInfo& info)
    {
        constexpr int32 kOwnMeaning =
            ParameterInfo::kIsBypass | ParameterInfo::kIsProgramChange | ParameterInfo::kIsReadOnly;
        if (info.stepCount < 2 || (info.flags & kOwnMeaning) != 0)
            return false;
        for (int32 step = 0; step <= info.stepCount; ++step)
        {
            String128 text{};
            const ParamValue value = (ParamValue)step / (ParamValue)info.stepCount;
            if (controller->getParamStringByValue(info.id, value, text) != kResultOk ||
                text[0] == 0 || isNumberText(text))
                return false;
        }
        return true;
    }

    RefCount refs;
    IEditController* const controller;
};

} // namespace

FUnknown* makeControllerProxy(FUnknown* instance)
{
    IEditController* controller = nullptr;
    if (instance->queryInterface(IEditController::iid, (void**)&controller) != kResultOk ||
        controller == nullptr)
        return nullptr;
    return new ControllerProxy(controller);
}

} // namespace cdv::vst3
