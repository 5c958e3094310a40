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
// Keeps the optimiser from pairing up and removing an allocation and its release.
void* volatile sink;
void* volatile fresh;
} // namespace

TEST(RealtimeShim, InterposesForLoadedModules)
{
    EXPECT_TRUE(cdvtest::rt::shimIsLive());
}

TEST(RealtimeShim, CatchesEveryKindOfAllocation)
{
    // Each case starts with `sink` holding a live 8-byte block and may leave a new block in
    // `fresh`; both are released outside the armed scope.
    struct Case
    {
        const char* name;
        void (*run)();
        long allocations;
        long frees;
    };
    const Case cases[] = {
        {"malloc", [] { fresh = std::malloc(24); }, 1, 0},
        {"calloc", [] { fresh = std::calloc(3, 8); }, 1, 0},
        {"realloc", [] { sink = std::realloc(sink, 4096); }, 1, 0},
        {"posix_memalign",
         []
         {
             void* p = nullptr;
             if (posix_memalign(&p, 64, 128) == 0)
                 fresh = p;
         },
         1, 0},
        {"aligned_alloc", [] { fresh = aligned_alloc(64, 256); }, 1, 0},
        {"free",
         []
         {
             std::free(sink);
             sink = nullptr;
         },
         0, 1},
        {"operator new and delete",
         []
         {
             // Through the volatile, so neither the object nor its storage can be elided.
             fresh = new std::vector<float>(16);
             delete static_cast<std::vector<float>*>(fresh);
             fresh = nullptr;
         },
         2, 2},
    };
    for (const auto& c : cases)
    {
        sink = std::malloc(8);
        fresh = nullptr;
        cdvtest::rt::Counts counts;
        {
            cdvtest::rt::ArmedScope scope;
            c.run();
            counts = scope.counts();
        }
        std::free(sink);
        std::free(fresh);
        EXPECT_EQ(counts.allocations, c.allocations) << c.name;
        EXPECT_EQ(counts.frees, c.frees) << c.name;
        EXPECT_EQ(counts.locks, 0) << c.name;
    }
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
        while (phase.load() != 2)
        {
        }
        counts = scope.counts();
    }
    other.join();
    EXPECT_EQ(counts.total(), 0);
}
