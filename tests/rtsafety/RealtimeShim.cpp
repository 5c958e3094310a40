/*
 * Linux side of the shim. The executable defines the C allocator functions and four pthread lock
 * calls. Each one counts on the calling thread when that thread is armed, then forwards: allocator
 * calls go to glibc's internal entry points and lock calls go to the next definition found by
 * dlsym. ArmedScope zeroes the thread-local counters and arms the thread; counts() reads them and
 * the destructor disarms. shimIsLive checks that the global symbol lookup lands on these
 * definitions.
 */
#include "RealtimeShim.h"

#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <pthread.h>

// glibc's own entry points, so the replacements below can forward without recursion.
extern "C"
{
    // glibc's internal allocator entries; forwarding to them never re-enters the replacements
    // below.
    void* __libc_malloc(size_t size);
    void __libc_free(void* p);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* p, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
}

namespace
{
// Plain thread-locals of the executable: static TLS, so touching them never allocates.
__thread bool armed = false;
// Per-thread counters, so threads that are not armed never touch the counts of the armed one.
__thread long allocations = 0;
__thread long frees = 0;
__thread long locks = 0;
__thread const void* recordedLocks[cdvtest::rt::kMaxRecordedLocks];

using MutexFn = int (*)(pthread_mutex_t*);
using RwlockFn = int (*)(pthread_rwlock_t*);
// Null until resolved; each lock wrapper resolves them lazily if it is called before the
// constructor runs.
MutexFn realMutexLock = nullptr;
MutexFn realMutexTrylock = nullptr;
RwlockFn realRdlock = nullptr;
RwlockFn realWrlock = nullptr;

template <typename Fn> Fn nextSymbol(const char* name)
{
    // RTLD_NEXT skips this object's own definition, so the wrappers reach the real function rather
    // than themselves.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Resolved before main and before any module is loaded; the lazy path below only covers
// locks taken by other constructors that run earlier.
__attribute__((constructor(101))) void resolveLockFunctions()
{
    realMutexLock = nextSymbol<MutexFn>("pthread_mutex_lock");
    realMutexTrylock = nextSymbol<MutexFn>("pthread_mutex_trylock");
    realRdlock = nextSymbol<RwlockFn>("pthread_rwlock_rdlock");
    realWrlock = nextSymbol<RwlockFn>("pthread_rwlock_wrlock");
}

inline void noteAllocation()
{
    if (armed)
        ++allocations;
}

inline void noteLock(const void* lock)
{
    if (!armed)
        return;
    // Only the first kMaxRecordedLocks addresses are kept, but the count keeps rising. After 10
    // locks, slots 0 to 7 are filled and locks reads 10.
    if (locks < cdvtest::rt::kMaxRecordedLocks)
        recordedLocks[locks] = lock;
    ++locks;
}

bool isPowerOfTwo(size_t x)
{
    // x & (x-1) clears the lowest set bit: 16 & 15 is 0, which passes, while 24 & 23 is 16, which
    // fails.
    return x != 0 && (x & (x - 1)) == 0;
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    __attribute__((visibility("default"))) void free(void* p)
    {
        // Freeing a null pointer does nothing and is not counted.
        if (p != nullptr && armed)
            ++frees;
        __libc_free(p);
    }

    __attribute__((visibility("default"))) void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    __attribute__((visibility("default"))) void* realloc(void* p, size_t size)
    {
        // Counted as an allocation whether the block grows, shrinks or starts from null.
        noteAllocation();
        return __libc_realloc(p, size);
    }

    __attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    __attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    __attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment,
                                                              size_t size)
    {
        // Counted before validation. On a 64-bit build, alignment 16 passes, while 4 and 24 return
        // EINVAL without touching *out.
        noteAllocation();
        if (alignment % sizeof(void*) != 0 || !isPowerOfTwo(alignment))
            return EINVAL;
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    __attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m)
    {
        // The lock is noted before it is taken, so a lock that blocks is already counted.
        noteLock(m);
        if (realMutexLock == nullptr)
            resolveLockFunctions();
        return realMutexLock(m);
    }

    __attribute__((visibility("default"))) int pthread_mutex_trylock(pthread_mutex_t* m)
    {
        noteLock(m);
        if (realMutexTrylock == nullptr)
            resolveLockFunctions();
        return realMutexTrylock(m);
    }

    __attribute__((visibility("default"))) int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        noteLock(l);
        if (realRdlock == nullptr)
            resolveLockFunctions();
        return realRdlock(l);
    }

    __attribute__((visibility("default"))) int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        noteLock(l);
        if (realWrlock == nullptr)
            resolveLockFunctions();
        return realWrlock(l);
    }
} // extern "C"

namespace cdvtest::rt
{
// The counters and recorded addresses are cleared before the thread is armed. A nested scope would
// reset the outer scope's counts, and its destructor would disarm the outer one.
ArmedScope::ArmedScope()
{
    allocations = frees = locks = 0;
    for (auto& l : recordedLocks)
        l = nullptr;
    armed = true;
}

ArmedScope::~ArmedScope()
{
    armed = false;
}

Counts ArmedScope::counts() const
{
    return {allocations, frees, locks};
}

const void* ArmedScope::lockAddress(int index) const
{
    // Out-of-range indices return null, as do slots beyond the number of locks taken.
    return index >= 0 && index < kMaxRecordedLocks ? recordedLocks[index] : nullptr;
}

void watchLoadedModules()
{
    // The dynamic linker binds every module loaded to the definitions above by itself.
}

// Both lookups must resolve to this executable's functions. If the executable does not export
// them, the global lookup finds libc's definitions and this returns false.
bool shimIsLive()
{
    // Ask the dynamic linker which definition a loaded module would bind to.
    return dlsym(RTLD_DEFAULT, "malloc") == reinterpret_cast<void*>(&malloc) &&
           dlsym(RTLD_DEFAULT, "pthread_mutex_lock") ==
               reinterpret_cast<void*>(&pthread_mutex_lock);
}
} // namespace cdvtest::rt
