#pragma once

namespace cdvrender
{

// Turns SIGINT, SIGTERM and SIGHUP into a flag the render loop polls, so that an interrupted run
// still removes its temporary files.
void catchInterruptions();

// The signal that asked the run to stop, or 0.
int interruptionSignal();

} // namespace cdvrender
