#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local long allocations = 0;

#if defined(__SANITIZE_THREAD__)
#define CDV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CDV_THREAD_SANITIZER 1
#endif
#endif

#ifdef CDV_THREAD_SANITIZER
// The thread sanitizer's runtime defines operator new itself and offers no allocation hook, so
// nothing is counted in that build; its run leaves the allocation tests out.
} // namespace
#else
void* countedAlloc(std::size_t size)
{
    if (armed)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace cdvtest
{
AllocationScope::AllocationScope()
{
    allocations = 0;
    armed = true;
}
AllocationScope::~AllocationScope()
{
    armed = false;
}
long AllocationScope::count() const
{
    return allocations;
}
} // namespace cdvtest
