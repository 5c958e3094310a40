#pragma once

#include <cstddef>

// A test host's view of what one thread does while "armed": every call to the C allocator
// (malloc, free, calloc, realloc, posix_memalign, aligned_alloc, memalign; on Windows also the
// system's heaps) and every mutex or rwlock acquisition (on Windows every critical section,
// slim lock, wait and sleep). The shim replaces those functions for the whole test program
// (and for any plug-in module it loads), but only counts on the thread that armed it, so other
// threads are free to allocate.
namespace cdvtest::rt
{
struct Counts
{
    long allocations = 0; // malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign
    long frees = 0;       // free of a non-null pointer
    long locks = 0;       // pthread_mutex_lock / trylock, pthread_rwlock_rdlock / wrlock

    long total() const { return allocations + frees + locks; }
};

inline constexpr int kMaxRecordedLocks = 8;

// Arms the shim on the calling thread for its lifetime; scopes do not nest.
class ArmedScope
{
public:
    ArmedScope();
    ~ArmedScope();
    ArmedScope(const ArmedScope&) = delete;
    ArmedScope& operator=(const ArmedScope&) = delete;

    Counts counts() const;
    // Addresses of the first kMaxRecordedLocks locks taken while armed, in order.
    const void* lockAddress(int index) const;
};

// Makes the shim see the modules loaded since the program started; a host calls it after
// loading a plug-in. (On Linux the dynamic linker binds them to the shim by itself; on Windows
// their import tables are rewritten, see RealtimeShimWindows.cpp.)
void watchLoadedModules();

// True when this program's allocator and lock calls really pass through the shim (on Linux the
// executable must export its symbols so that loaded modules bind to them too), and so do those
// of the plug-in modules loaded.
bool shimIsLive();
} // namespace cdvtest::rt
