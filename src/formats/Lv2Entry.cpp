// The LV2 module's exported entry points.
#include "Lv2Plugin.h"
#include "Lv2Ui.h"

// The host's query for the bundle's plug-ins: index 0 is stereo, 1 is mono, and any higher index
// yields null.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return cdv::lv2::pluginDescriptor(index);
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return cdv::lv2::uiDescriptor(index);
}
