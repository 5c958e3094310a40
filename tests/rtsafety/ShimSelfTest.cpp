/*
 * Checks that the shim is live for loaded modules and that it counts the common allocation cases
 * plus posix_memalign and aligned_alloc. It also checks that it counts lock entries, recording
 * their addresses in order, and that work on another thread leaves an armed scope's counts at
 * zero. Every check runs its calls inside an ArmedScope and reads counts() and lockAddress()
 * before the scope ends.
 */
#include "AllocationCases.h"
#include "RealtimeShim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <shared_mutex>
#include <thread>
#include <vector>

// The shim must see what it is there to catch; otherwise a clean sweep proves nothing.
namespace
{
using cdvtest::rt::fresh;
using cdvtest::rt::sink;
} // namespace

TEST(RealtimeShim, InterposesForLoadedModules)
{
    EXPECT_TRUE(cdvtest::rt::shimIsLive());
}

TEST(RealtimeShim, CatchesEveryKindOfAllocation)
{
    cdvtest::rt::expectCounted(cdvtest::rt::kCommonAllocations);
    // The C runtime's own allocators on this platform, besides the calls every runtime has.
    const cdvtest::rt::AllocationCase ownAllocations[] = {
        {"posix_memalign",
         []
         {
             void* p = nullptr;
             // Only a successful call stores into fresh. Neither aligned case frees its block,
             // matching their 1, 0 pairs.
             if (posix_memalign(&p, 64, 128) == 0)
                 fresh = p;
         },
         1, 0},
        {"aligned_alloc", [] { fresh = aligned_alloc(64, 256); }, 1, 0},
    };
    cdvtest::rt::expectCounted(ownAllocations);
}

TEST(RealtimeShim, CatchesLocksAndRecordsWhichOnes)
{
    std::mutex m;
    std::shared_mutex rw;
    pthread_mutex_t raw = PTHREAD_MUTEX_INITIALIZER;
    cdvtest::rt::Counts counts;
    const void* first = nullptr;
    const void* third = nullptr;
    {
        cdvtest::rt::ArmedScope scope;
        m.lock();
        m.unlock();
        if (m.try_lock())
            m.unlock();
        pthread_mutex_lock(&raw);
        pthread_mutex_unlock(&raw);
        rw.lock_shared();
        rw.unlock_shared();
        rw.lock();
        rw.unlock();
        counts = scope.counts();
        first = scope.lockAddress(0);
        third = scope.lockAddress(2);
    }
    // Five are counted: lock, try_lock, pthread_mutex_lock, lock_shared and lock. Unlocks add
    // none, so index 0 is m's native handle and index 2 is raw.
    EXPECT_EQ(counts.locks, 5);
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(first, static_cast<const void*>(m.native_handle()));
    EXPECT_EQ(third, static_cast<const void*>(&raw));
}

TEST(RealtimeShim, CountsOnlyTheArmedThread)
{
    std::atomic<int> phase{0};
    std::thread other(
        [&phase]
        {
            // Waits for phase 1, which the main thread sets only after arming, so the loop and the
            // mutex run while the scope is armed.
            while (phase.load() != 1)
                std::this_thread::yield();
            for (int i = 0; i < 100; ++i)
            {
                void* p = std::malloc(64);
                sink = p;
                std::free(p);
            }
            std::mutex m;
            m.lock();
            m.unlock();
            phase.store(2);
        });
    cdvtest::rt::Counts counts;
    {
        cdvtest::rt::ArmedScope scope;
        phase.store(1);
        // Spins with no calls until the other thread reports phase 2, so the armed thread adds
        // nothing itself.
        while (phase.load() != 2)
        {
        }
        counts = scope.counts();
    }
    other.join();
    // Zero shows that none of the other thread's 100 allocation pairs or its lock were counted.
    EXPECT_EQ(counts.total(), 0);
}
