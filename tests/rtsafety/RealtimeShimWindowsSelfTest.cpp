/*
 * Checks against the test program's own rewritten imports that the shim is live and counts each
 * allocation case, common or Windows-specific. It also checks that the shim counts waits and lock
 * entries and records their addresses in order, and that another thread's allocations and locks
 * leave an armed scope at zero. Each check runs its calls inside an ArmedScope and reads counts()
 * and lockAddress() before that scope ends.
 */
#include "AllocationCases.h"
#include "RealtimeShim.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

// The Windows shim must see what it is there to catch in the calls of a module whose imports
// it rewrote, here the test program's own; otherwise a clean sweep proves nothing.
// (HostedVst3Realtime.ShimSeesInsideTheLoadedModule shows it inside the plug-in.)
namespace
{
using cdvtest::rt::fresh;
using cdvtest::rt::sink;
} // namespace

TEST(RealtimeShim, RewroteTheProgramsImports)
{
    EXPECT_TRUE(cdvtest::rt::shimIsLive());
}

TEST(RealtimeShim, CatchesEveryKindOfAllocation)
{
    cdvtest::rt::expectCounted(cdvtest::rt::kCommonAllocations);
    // Windows' own allocators, besides the calls every runtime has.
    const cdvtest::rt::AllocationCase ownAllocations[] = {
        {"_aligned_malloc and _aligned_free", [] { _aligned_free(_aligned_malloc(256, 64)); }, 1,
         1},
        {"HeapAlloc and HeapFree",
         []
         {
             // The block goes through fresh, and the pairs that allocate and free inside one case
             // are both listed as 1, 1.
             fresh = HeapAlloc(GetProcessHeap(), 0, 64);
             HeapFree(GetProcessHeap(), 0, fresh);
             // Clearing fresh leaves no pointer to freed memory for later cases.
             fresh = nullptr;
         },
         1, 1},
    };
    cdvtest::rt::expectCounted(ownAllocations);
}

TEST(RealtimeShim, CatchesLocksAndWaitsAndRecordsWhichOnes)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    SRWLOCK slim = SRWLOCK_INIT;
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr); // signalled: waits return at once
    ASSERT_NE(event, nullptr);
    cdvtest::rt::Counts counts;
    const void* first = nullptr;
    const void* third = nullptr;
    const void* fifth = nullptr;
    {
        cdvtest::rt::ArmedScope scope;
        EnterCriticalSection(&section);
        LeaveCriticalSection(&section);
        if (TryEnterCriticalSection(&section))
            LeaveCriticalSection(&section);
        AcquireSRWLockExclusive(&slim);
        ReleaseSRWLockExclusive(&slim);
        AcquireSRWLockShared(&slim);
        ReleaseSRWLockShared(&slim);
        WaitForSingleObject(event, 0);
        Sleep(0);
        counts = scope.counts();
        first = scope.lockAddress(0);
        third = scope.lockAddress(2);
        fifth = scope.lockAddress(4);
    }
    CloseHandle(event);
    DeleteCriticalSection(&section);
    // Six are counted: both critical-section entries, both SRW acquisitions, the wait and the
    // sleep. Releases add none, so index 2 is the SRW lock and index 4 is the event.
    EXPECT_EQ(counts.locks, 6);
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(first, static_cast<const void*>(&section));
    EXPECT_EQ(third, static_cast<const void*>(&slim));
    EXPECT_EQ(fifth, static_cast<const void*>(event));
}

TEST(RealtimeShim, CountsOnlyTheArmedThread)
{
    std::atomic<int> phase{0};
    std::thread other(
        [&phase]
        {
            // The other thread starts only after the main thread has armed its scope and set phase
            // 1, so all its work falls inside the armed window.
            while (phase.load() != 1)
                std::this_thread::yield();
            for (int i = 0; i < 100; ++i)
            {
                void* p = std::malloc(64);
                sink = p;
                std::free(p);
            }
            CRITICAL_SECTION section;
            InitializeCriticalSection(&section);
            EnterCriticalSection(&section);
            LeaveCriticalSection(&section);
            DeleteCriticalSection(&section);
            phase.store(2);
        });
    cdvtest::rt::Counts counts;
    {
        cdvtest::rt::ArmedScope scope;
        phase.store(1);
        // Spins with no calls until the other thread finishes, so the armed thread adds nothing
        // itself.
        while (phase.load() != 2)
        {
        }
        counts = scope.counts();
    }
    other.join();
    // Zero shows that the other thread's 100 allocation pairs and its critical section went
    // uncounted.
    EXPECT_EQ(counts.total(), 0);
}
