/*
 * Builds one LV2 descriptor per bundle variant and routes the host's C callbacks to an Instance
 * behind the opaque handle. instantiate makes the Instance with new, cleanup deletes it, and every
 * call in between casts the handle back. The state and options interfaces are handed out through
 * extensionData, and getOptions reports no options.
 */
#include "Lv2Plugin.h"

#include "Lv2Instance.h"
#include "Lv2Layout.h"

#include <array>
#include <cstring>

namespace cdv::lv2
{
namespace
{
Instance& instanceOf(LV2_Handle handle)
{
    return *static_cast<Instance*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features)
{
    const auto host = HostFeatures::find(features);
    // The rate test also rejects NaN, since NaN > 0.0 is false, as well as zero and negative
    // rates.
    if (host.map == nullptr || !(rate > 0.0))
        return nullptr; // hosts without URID mapping cannot speak to the plug-in's ports
    // The descriptor's URI picks the variant and with it the channel count; a URI that matches
    // none gives no instance.
    for (const auto& variant : kVariants)
        if (std::strcmp(descriptor->URI, variant.uri) == 0)
            return new Instance(variant, rate, host);
    return nullptr;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    instanceOf(handle).connect(port, data);
}

void activate(LV2_Handle handle)
{
    instanceOf(handle).activate();
}

void run(LV2_Handle handle, uint32_t samples)
{
    instanceOf(handle).run(samples);
}

// Nothing is needed here, because activate itself flushes the processor, so a later activation
// still starts clean.
void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle)
{
    delete static_cast<Instance*>(handle);
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store,
                           LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    return instanceOf(handle).save(store, state);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    return instanceOf(handle).restore(retrieve, state);
}

uint32_t getOptions(LV2_Handle, LV2_Options_Option*)
{
    return LV2_OPTIONS_ERR_UNKNOWN;
}

uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option* options)
{
    return instanceOf(handle).setOptions(options);
}

const void* extensionData(const char* uri)
{
    // Static, so the pointers returned to the host stay valid for the rest of the process.
    static const LV2_State_Interface state{saveState, restoreState};
    static const LV2_Options_Interface options{getOptions, setOptions};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &options;
    return nullptr;
}

LV2_Descriptor descriptorOf(const Variant& variant)
{
    return {variant.uri, instantiate, connectPort, activate,
            run,         deactivate,  cleanup,     extensionData};
}
} // namespace

const LV2_Descriptor* pluginDescriptor(uint32_t index)
{
    // Built once on the first call; index 0 is stereo, 1 is mono, and anything else gives null.
    static const std::array<LV2_Descriptor, kNumVariants> descriptors{descriptorOf(kVariants[0]),
                                                                      descriptorOf(kVariants[1])};
    return index < descriptors.size() ? &descriptors[index] : nullptr;
}
} // namespace cdv::lv2
