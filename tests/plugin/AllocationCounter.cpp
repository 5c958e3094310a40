/*
 * Replaces the global operator new and delete with malloc and free, so a test can count the
 * allocations made on its own thread while an AllocationScope lives. The scope zeroes the count
 * and arms counting when built, and disarms it when destroyed.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local long allocations = 0;

void* countedAlloc(std::size_t size)
{
    if (armed)
        ++allocations;
    // A zero-byte request is widened to one byte so that malloc returns a distinct pointer.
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
