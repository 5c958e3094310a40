#pragma once

#include "Vst3Interfaces.h"

namespace cdv::vst3
{

// A host may arrange a bus as mono and still pass the bus's original channel count to process
// (Ardour 7.3 does so on mono tracks). The framework's wrapper then refuses the whole block and
// outputs silence. This proxy hands the component every call unchanged, except that process
// gets at most as many channels per bus as the arrangement the component accepted; a surplus
// output channel is left silent. And a block that carries a change of the factory program
// (Vst3FactoryVoicings.h) gets the program's settings in its place, which the proxy reports to
// the host as the processor's own parameter changes. The component's unit information is
// withheld, so that hosts read the controller's, with the voicings as programs.
//
// It hands out the component, the audio processor, the process-context requirements and the
// connection point (Vst3ConnectionPoint.h), each as the same object; nothing of the
// framework's object reaches the host.
//
// Returns a new proxy (one reference, the caller's) for an object that is a component and an
// audio processor, or nullptr for any other object. The proxy holds references of its own.
Steinberg::FUnknown* makeComponentProxy(Steinberg::FUnknown* instance);

} // namespace cdv::vst3
