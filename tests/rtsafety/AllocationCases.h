#pragma once

// The allocation cases of the shims' self-tests, on either platform: the calls every C++
// runtime has here, each platform adding its own, and the armed run that checks what the shim
// counted of each. A case starts with `sink` holding a live 8-byte block of the C runtime and
// may leave a new one in `fresh`; both are released outside the armed scope.
#include "RealtimeShim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace cdvtest::rt
{

// Keeps the optimiser from pairing up and removing an allocation and its release.
inline void* volatile sink;
inline void* volatile fresh;

struct AllocationCase
{
    const char* name;
    void (*run)();
    long allocations;
    long frees;
};

inline const AllocationCase kCommonAllocations[] = {
    {"malloc", [] { fresh = std::malloc(24); }, 1, 0},
    {"calloc", [] { fresh = std::calloc(3, 8); }, 1, 0},
    {"realloc", [] { sink = std::realloc(sink, 4096); }, 1, 0},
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

// Runs each case on the armed thread: the shim must count exactly its allocations and frees,
// and no lock.
template <size_t N> void expectCounted(const AllocationCase (&cases)[N])
{
    for (const auto& c : cases)
    {
        sink = std::malloc(8);
        fresh = nullptr;
        Counts counts;
        {
            ArmedScope scope;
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

} // namespace cdvtest::rt
