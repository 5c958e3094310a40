#pragma once

#include <memory>

// The framework's message loop inside an LV2 host, which owns the process's main loop. While
// a plug-in instance lives, a thread of the framework's own runs the loop (the processor's
// and parameters' messages); while an editor is open, the host's UI thread runs it instead,
// from the editor's idle calls, so that the editor is drawn and driven on the thread the host
// calls it from. Does nothing where the framework needs no loop of its own.
namespace cdv::lv2
{
class PluginMessageThread
{
public:
    PluginMessageThread();
    ~PluginMessageThread();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

class HostDrivenMessageLoop
{
public:
    HostDrivenMessageLoop();
    ~HostDrivenMessageLoop();

    // Handles every message waiting, then returns.
    void dispatchPending();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace cdv::lv2
