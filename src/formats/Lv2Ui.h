#pragma once

#include <lv2/ui/ui.h>

namespace cdv::lv2
{
// The plug-in's editor as an LV2 X11 UI, embedded in the host's window. It needs the plug-in
// instance (instance-access) and reports the user's gestures to the host: a touch start and
// end around each edit (where the host offers ui:touch), with the values written to the
// parameter's control port, so that the host's automation records them.
const LV2UI_Descriptor* uiDescriptor(uint32_t index);
} // namespace cdv::lv2
