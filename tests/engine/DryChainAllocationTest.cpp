#include "TestSignals.h"
#include "engine/GuitarEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Counts every allocation of the test program, so a test can check that a stretch of code
// made none.
namespace
{
std::atomic<long> allocationCount{0};
} // namespace

void* operator new(std::size_t size)
{
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The array forms too: a sanitizer's runtime supplies its own, which would bypass the count.
void* operator new[](std::size_t size)
{
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(DryChain, ProcessAllocatesNothing)
{
    cdv::GuitarEngine e;
    e.prepare(48000.0, 256);
    cdv::EngineParams p;
    p.preset = 5;
    p.ns1 = 0.8f;
    p.quality = 1.0f;
    p.aggression = 0.9f;
    p.leveler = 1.0f;
    p.reverbOn = false;
    p.delayOn = false;
    cdv::EngineMeters m;
    auto l = cdvtest::noise(256 * 200, 0.4f, 7u);
    auto r = cdvtest::noise(256 * 200, 0.4f, 8u);

    const long before = allocationCount.load();
    for (size_t pos = 0, block = 0; pos < l.size(); pos += 256, ++block)
    {
        // Voicing morphs, macro moves and the soft side of aggression along the way.
        p.preset = static_cast<int>(block / 20) % cdv::kNumPresets;
        p.aggression = (block / 50) % 2 == 0 ? 0.9f : 0.1f;
        float* ptrs[2] = {l.data() + pos, r.data() + pos};
        e.process(ptrs, 2, 256, p, m);
    }
    EXPECT_EQ(allocationCount.load() - before, 0);

    // The counter is live: a real allocation shows up.
    const long probeBefore = allocationCount.load();
    float* volatile probe = new float[4];
    delete[] probe;
    EXPECT_EQ(allocationCount.load() - probeBefore, 1);
    EXPECT_GT(m.gainReductionDb, 0.0f); // the chain really ran
}
