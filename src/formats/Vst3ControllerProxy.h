#pragma once

#include "Vst3Interfaces.h"

namespace cdv::vst3
{

// The framework's VST3 wrapper never marks a parameter as a list, so hosts show a choice such
// as the voicing as a bare 0..1 control. This proxy hands the edit controller every call
// unchanged, except that a parameter of three or more steps, each of which has a name rather
// than a number for its text, is reported with the list flag; and that it offers the twelve
// voicings as factory programs (Vst3FactoryVoicings.h): a program-change parameter behind the
// eleven, which sets the controller's parameters to the program, and the root unit's program
// list of their names.
//
// It hands out the edit controller, the unit information and the connection point
// (Vst3ConnectionPoint.h), each as the same object; nothing of the framework's object reaches
// the host.
//
// Returns a new proxy (one reference, the caller's) for an object that is an edit controller,
// or nullptr for any other object. The proxy holds a reference of its own.
Steinberg::FUnknown* makeControllerProxy(Steinberg::FUnknown* instance);

} // namespace cdv::vst3
