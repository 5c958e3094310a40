#include "RealtimeShim.h"
#include "engine/GuitarEngine.h"
#include "signals/Noise.h"

#include <gtest/gtest.h>

#include <vector>

// The engine alone, as the processor calls it once prepared: it must neither allocate nor
// lock, through voicing morphs and macro moves.
TEST(EngineRealtime, DryChainProcessNeverAllocatesOrLocks)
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
    auto l = cdvsig::whiteNoise(256 * 200, 0.4f, 7u);
    auto r = cdvsig::whiteNoise(256 * 200, 0.4f, 8u);

    cdvtest::rt::Counts counts;
    {
        cdvtest::rt::ArmedScope scope;
        for (size_t pos = 0, block = 0; pos < l.size(); pos += 256, ++block)
        {
            // Voicing morphs, macro moves and the soft side of aggression along the way.
            p.preset = static_cast<int>(block / 20) % cdv::kNumPresets;
            p.aggression = (block / 50) % 2 == 0 ? 0.9f : 0.1f;
            float* ptrs[2] = {l.data() + pos, r.data() + pos};
            e.process(ptrs, 2, 256, p, m);
        }
        counts = scope.counts();
    }
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_EQ(counts.locks, 0);
    EXPECT_GT(m.gainReductionDb, 0.0f); // the chain really ran
}
