#include "Vst3ControllerProxy.h"

#include "Vst3ConnectionPoint.h"
#include "Vst3FactoryVoicings.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace cdv::vst3
{

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
// The VST3 one, not the parameter table's.
using Steinberg::Vst::ParameterInfo;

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

void copyText(String128 destination, const std::string& text)
{
    size_t i = 0;
    for (; i < text.size() && i < 127; ++i)
        destination[i] = (TChar)(unsigned char)text[i];
    destination[i] = 0;
}

std::string narrowText(const TChar* text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += text[i] < 128 ? (char)text[i] : '?';
    return out;
}

class ControllerProxy final : public Shared<IEditController, IUnitInfo>
{
public:
    ControllerProxy(IEditController* controllerIn, IConnectionPoint* connectionIn)
        : controller(controllerIn), units(queryOf<IUnitInfo>(controllerIn))
    {
        if (connectionIn != nullptr)
            connection.emplace(*static_cast<IEditController*>(this), connectionIn);
    }

    ~ControllerProxy() override
    {
        connection.reset();
        if (units != nullptr)
            units->release();
        controller->release();
    }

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
    int32 PLUGIN_API getParameterCount() override
    {
        return controller->getParameterCount() + (hasPrograms() ? 1 : 0);
    }
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override
    {
        if (hasPrograms() && paramIndex == kNumParameters)
        {
            info = programParameterInfo();
            return kResultOk;
        }
        const tresult result = controller->getParameterInfo(paramIndex, info);
        if (result == kResultOk && hasNamedSteps(info))
            info.flags |= ParameterInfo::kIsList;
        return result;
    }
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                             String128 string) override
    {
        if (isProgramParameter(id))
        {
            copyText(string, voicingProgramName(voicingProgram(valueNormalized)));
            return kResultOk;
        }
        return controller->getParamStringByValue(id, valueNormalized, string);
    }
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                             ParamValue& valueNormalized) override
    {
        if (isProgramParameter(id))
        {
            const std::string name = narrowText(string);
            for (int program = 0; program < kNumVoicingPrograms; ++program)
                if (name == voicingProgramName(program))
                {
                    valueNormalized = voicingProgramValue(program);
                    return kResultOk;
                }
            return kResultFalse;
        }
        return controller->getParamValueByString(id, string, valueNormalized);
    }
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override
    {
        if (isProgramParameter(id))
            return voicingProgram(valueNormalized);
        return controller->normalizedParamToPlain(id, valueNormalized);
    }
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override
    {
        if (isProgramParameter(id))
            return voicingProgramValue(voicingProgram(plainValue / (kNumVoicingPrograms - 1)));
        return controller->plainParamToNormalized(id, plainValue);
    }
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override
    {
        if (isProgramParameter(id))
            return programValue.load();
        return controller->getParamNormalized(id);
    }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
    {
        if (!isProgramParameter(id))
            return controller->setParamNormalized(id, value);
        // The controller takes the program's settings at once (the processor takes them from
        // the change in its next block and reports them back to the host). Selecting the same
        // program again sets them again: that is how a musician undoes their changes to it.
        const int program = voicingProgram(value);
        programValue.store(voicingProgramValue(program));
        const VoicingValues settings = voicingProgramSettings(program);
        for (size_t i = 0; i < settings.size(); ++i)
            controller->setParamNormalized(parameterIds[i], settings[i]);
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override
    {
        return controller->setComponentHandler(handler);
    }
    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        return controller->createView(name);
    }

    // IUnitInfo: the framework's units, the root unit with the voicings as its program list.
    int32 PLUGIN_API getUnitCount() override
    {
        return units != nullptr ? units->getUnitCount() : 1;
    }
    tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) override
    {
        tresult result = kResultFalse;
        if (units != nullptr)
        {
            result = units->getUnitInfo(unitIndex, info);
        }
        else if (unitIndex == 0)
        {
            info = UnitInfo{};
            info.id = kRootUnitId;
            info.parentUnitId = kNoParentUnitId;
            copyText(info.name, "Root Unit");
            result = kResultOk;
        }
        if (result == kResultOk && info.id == kRootUnitId && hasPrograms())
            info.programListId = kVoicingListId;
        return result;
    }
    // Without the voicings (see initialize) the framework's program list stands.
    int32 PLUGIN_API getProgramListCount() override
    {
        if (!hasPrograms())
            return units != nullptr ? units->getProgramListCount() : 0;
        return 1;
    }
    tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) override
    {
        if (!hasPrograms())
            return units != nullptr ? units->getProgramListInfo(listIndex, info) : kResultFalse;
        if (listIndex != 0)
            return kResultFalse;
        info = ProgramListInfo{};
        info.id = kVoicingListId;
        info.programCount = kNumVoicingPrograms;
        copyText(info.name, "Factory Voicings");
        return kResultOk;
    }
    tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex,
                                      String128 name) override
    {
        if (!hasPrograms())
            return units != nullptr ? units->getProgramName(listId, programIndex, name)
                                    : kResultFalse;
        if (!isVoicingProgram(listId, programIndex))
            return kResultFalse;
        copyText(name, voicingProgramName(programIndex));
        return kResultOk;
    }
    // The voicings carry no attributes and no pitch names.
    tresult PLUGIN_API getProgramInfo(ProgramListID, int32, Vst::CString, String128) override
    {
        return kResultFalse;
    }
    tresult PLUGIN_API hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
    tresult PLUGIN_API getProgramPitchName(ProgramListID, int32, int16, String128) override
    {
        return kResultFalse;
    }
    UnitID PLUGIN_API getSelectedUnit() override
    {
        return units != nullptr ? units->getSelectedUnit() : kRootUnitId;
    }
    tresult PLUGIN_API selectUnit(UnitID unitId) override
    {
        return units != nullptr ? units->selectUnit(unitId) : kNotImplemented;
    }
    tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                    UnitID& unitId) override
    {
        if (units != nullptr)
            return units->getUnitByBus(type, dir, busIndex, channel, unitId);
        unitId = kRootUnitId;
        return kResultOk;
    }
    tresult PLUGIN_API setUnitProgramData(int32, int32, IBStream*) override
    {
        return kNotImplemented;
    }

private:
    // The programs set the parameters by the IDs the framework gives them: offered once the
    // controller has exactly those (it has its parameters only when connected to the
    // component).
    bool hasPrograms()
    {
        if (programs.load())
            return true;
        bool same = controller->getParameterCount() == kNumParameters;
        for (int32 i = 0; same && i < kNumParameters; ++i)
        {
            ParameterInfo info{};
            same = controller->getParameterInfo(i, info) == kResultOk &&
                   info.id == parameterIds[(size_t)i] && info.id != kVoicingProgramId;
        }
        if (same)
            programs.store(true);
        return same;
    }
    bool isProgramParameter(ParamID id) { return id == kVoicingProgramId && hasPrograms(); }
    static bool isVoicingProgram(ProgramListID listId, int32 programIndex)
    {
        return listId == kVoicingListId && programIndex >= 0 && programIndex < kNumVoicingPrograms;
    }

    // Behind the eleven, so that their order stays; not automatable, and so not among the
    // host's automatable parameters (Ardour lists a program change as no control at all).
    static ParameterInfo programParameterInfo()
    {
        ParameterInfo info{};
        info.id = kVoicingProgramId;
        copyText(info.title, "Program");
        copyText(info.shortTitle, "Program");
        info.stepCount = kNumVoicingPrograms - 1;
        info.defaultNormalizedValue = 0.0;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kIsProgramChange;
        return info;
    }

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

    // The one interface the controller hands out through a part of its own. The framework's
    // other interfaces (MIDI mapping for a plug-in that takes no MIDI, the second controller
    // interface, channel context) are not handed out: each would be another object to the
    // host, and none does anything for this plug-in.
    void* otherInterface(const TUID asked) override
    {
        return connection ? connection->answer(asked) : nullptr;
    }

    IEditController* const controller;
    IUnitInfo* const units;
    std::optional<ConnectionPoint> connection;
    const ParameterIds parameterIds = voicingParameterIds();
    std::atomic<bool> programs{false};
    std::atomic<ParamValue> programValue{0.0};
};

} // namespace

FUnknown* makeControllerProxy(FUnknown* instance)
{
    IEditController* controller = queryOf<IEditController>(instance);
    if (controller == nullptr)
        return nullptr;
    return static_cast<IEditController*>(
        new ControllerProxy(controller, queryOf<IConnectionPoint>(instance)));
}

} // namespace cdv::vst3
