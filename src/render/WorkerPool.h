#pragma once

#include <functional>

namespace cdvrender
{

// One worker per processor core (at least one).
int machineCores();

// Runs work(0) ... work(count - 1), each index once, on `workers` threads (never more than
// there is work for), and returns when every index is done. Indices are handed out in order,
// so with one worker they run one after the other on this thread.
void runOnWorkers(int count, int workers, const std::function<void(int index)>& work);

} // namespace cdvrender
