/*
 * Installs one handler for SIGINT, SIGTERM and, where defined, SIGHUP. The handler only stores the
 * signal number for interruptionSignal, and a later signal overwrites it.
 */
#include "Interruption.h"

#include <csignal>

namespace cdvrender
{
namespace
{
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void onSignal(int signal)
{
    caughtSignal = signal;
}
} // namespace

void catchInterruptions()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#ifdef SIGHUP
    std::signal(SIGHUP, onSignal); // the terminal went away
#endif
}

int interruptionSignal()
{
    return caughtSignal;
}

} // namespace cdvrender
