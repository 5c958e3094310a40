#pragma once

#include <atomic>

// Counts heap allocations made through operator new on the calling thread while armed.
namespace cdvtest
{
class AllocationScope
{
public:
    AllocationScope();
    ~AllocationScope();
    long count() const;
};
} // namespace cdvtest
