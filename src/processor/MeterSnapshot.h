#pragma once

#include "engine/EngineMeters.h"

#include <atomic>

// The meter values of the latest block: written by the audio thread, read by the editor and the
// renderer. One atomic per field of cdv::EngineMeters, under the same name, starting at the
// engine's values for a block that has not run yet.
struct MeterSnapshot
{
    std::atomic<float> cleanReductionDb{cdv::EngineMeters{}.cleanReductionDb};
    std::atomic<float> gainReductionDb{cdv::EngineMeters{}.gainReductionDb};
    std::atomic<float> harmonicsLevel{cdv::EngineMeters{}.harmonicsLevel};
    std::atomic<float> inputLevelDb{cdv::EngineMeters{}.inputLevelDb};
    std::atomic<float> outputLevelDb{cdv::EngineMeters{}.outputLevelDb};

    // A field added to the engine's meters needs its atomic, store and load here.
    static_assert(sizeof(cdv::EngineMeters) == 5 * sizeof(float));

    void store(const cdv::EngineMeters& m)
    {
        cleanReductionDb.store(m.cleanReductionDb, std::memory_order_relaxed);
        gainReductionDb.store(m.gainReductionDb, std::memory_order_relaxed);
        harmonicsLevel.store(m.harmonicsLevel, std::memory_order_relaxed);
        inputLevelDb.store(m.inputLevelDb, std::memory_order_relaxed);
        outputLevelDb.store(m.outputLevelDb, std::memory_order_relaxed);
    }

    cdv::EngineMeters load() const
    {
        cdv::EngineMeters m;
        m.cleanReductionDb = cleanReductionDb.load(std::memory_order_relaxed);
        m.gainReductionDb = gainReductionDb.load(std::memory_order_relaxed);
        m.harmonicsLevel = harmonicsLevel.load(std::memory_order_relaxed);
        m.inputLevelDb = inputLevelDb.load(std::memory_order_relaxed);
        m.outputLevelDb = outputLevelDb.load(std::memory_order_relaxed);
        return m;
    }
};
