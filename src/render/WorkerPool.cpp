/*
 * Spreads indexed work over threads that take the next index from one shared atomic counter until
 * it passes count; the calling thread works as one of them.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace cdvrender
{

int machineCores()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void runOnWorkers(int count, int workers, const std::function<void(int index)>& work)
{
    std::atomic<int> next{0};
    const auto drain = [&]
    {
        for (int index = next++; index < count; index = next++)
            work(index);
    };
    // Example: 3 items and 8 workers give 3 threads; 0 items give one thread whose drain does
    // nothing.
    const int threads = std::clamp(workers, 1, std::max(count, 1));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(drain);
    drain(); // this thread is a worker too
    for (auto& thread : pool)
        thread.join();
}

} // namespace cdvrender
