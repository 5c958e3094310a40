/*
 * Drives each LV2 plug-in variant through its descriptor's entry points. Each variant is
 * instantiated with a URID map and buffer-size options, every port is connected, the plug-in is
 * activated, and it then runs 24 rounds of the block list, which is 240 run calls. Before each run
 * the test moves every control port, toggles the enabled and free-wheeling ports, swaps in a
 * prebuilt event sequence and fills the inputs with noise. Only the run call sits inside an
 * ArmedScope. Counts are summed per variant, and the output is checked for non-finite samples, a
 * real peak and a zero latency report.
 */
#include "RealtimeShim.h"

#include "engine/ParameterTable.h"
#include "formats/Lv2Layout.h"
#include "formats/Lv2Plugin.h"

#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// The LV2 plug-ins driven through their entry points as an LV2 host drives them: the count
// covers exactly one run call, which must neither allocate, free nor lock, whatever the host
// changes for that block: every control port, the enabled and free-wheeling ports, a time
// position with a new tempo, a block longer than the nominal length (and one longer than the
// maximum, which a host may not send but which must still be safe).
namespace
{
// Hands out URIDs from 1 upward in order of first request; a repeated URI gets its old id. The
// feature's handle is this object, so it must stay in place while the feature is in use.
struct UridMap
{
    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map feature{this, map};

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& known = static_cast<UridMap*>(handle)->uris;
        // emplace leaves an existing entry alone, so the id comes from the first call: the first
        // URI gets 1 and the second gets 2. Id 0 is never issued, which lets the options
        // terminator use it.
        return known.emplace(uri, LV2_URID(known.size() + 1)).first->second;
    }
    LV2_URID operator()(const char* uri) { return map(this, uri); }
};

// Announced to the plug-in as its maximum and nominal block lengths; kBlocks deliberately includes
// 1500, beyond the maximum.
constexpr int kMaxBlock = 1024;
constexpr int kNominalBlock = 256;
// Full, tiny and odd blocks, blocks longer than the nominal length, and one beyond the maximum.
constexpr int kBlocks[] = {256, 1024, 1, 256, 700, 7, 1500, 333, 256, 1024};

// An event sequence, built before the count: empty, or one time position at the given tempo.
struct Events
{
    // Aligned to 8 because atoms are laid out on 64-bit boundaries; the forge writes at most the
    // array's size.
    alignas(8) std::array<uint8_t, cdv::lv2::kEventBufferBytes> bytes{};

    // All forging happens here, outside any armed scope. A bpm of 0 or less leaves an empty
    // sequence. Otherwise the sequence holds one event at frame 0: a time position object with
    // speed 1, the given tempo and bar 3.
    Events(UridMap& urids, double bpm)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &urids.feature);
        lv2_atom_forge_set_buffer(&forge, bytes.data(), bytes.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (bpm > 0.0)
        {
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object(&forge, &object, 0, urids(LV2_TIME__Position));
            lv2_atom_forge_key(&forge, urids(LV2_TIME__speed));
            lv2_atom_forge_float(&forge, 1.0f);
            lv2_atom_forge_key(&forge, urids(LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge, float(bpm));
            lv2_atom_forge_key(&forge, urids(LV2_TIME__bar));
            lv2_atom_forge_long(&forge, 3);
            lv2_atom_forge_pop(&forge, &object);
        }
        // Closing the outer frame sets the sequence atom's size to cover everything written into
        // it.
        lv2_atom_forge_pop(&forge, &sequence);
    }
};

// A parameter's port value for a block: every port moves on every block, through its range.
float portValue(int parameter, int block)
{
    const auto& info = cdv::kParameterTable[parameter];
    // Stepped parameters get one level per step across their range; continuous ones get 16 steps,
    // which is 17 levels.
    const int steps = info.step >= 1.0f ? int((info.maximum - info.minimum) / info.step) : 16;
    // The multiplier differs per parameter so the ports do not move in lockstep. For parameter 0
    // on a continuous range at block 5, (5*3+0)%17 gives 15, so the value sits 15/16 of the way up
    // the range.
    const int step = (block * (parameter + 3) + parameter) % (steps + 1);
    return info.minimum + (info.maximum - info.minimum) * float(step) / float(steps);
}
} // namespace

TEST(Lv2Realtime, RunNeverAllocatesOrLocks)
{
    for (uint32_t variantIndex = 0; variantIndex < cdv::lv2::kNumVariants; ++variantIndex)
    {
        const auto& variant = cdv::lv2::kVariants[variantIndex];
        SCOPED_TRACE(variant.name);
        // Built fresh for each variant, so URIDs never carry over from one instance to the next.
        UridMap urids;
        const int32_t maxBlock = kMaxBlock;
        const int32_t nominalBlock = kNominalBlock;
        const LV2_URID intType = urids(LV2_ATOM__Int);
        // The terminating all-zero entry ends the list. The values point at locals that outlive
        // cleanup.
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
             &maxBlock},
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
             intType, &nominalBlock},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        const LV2_Feature mapFeature{LV2_URID__map, &urids.feature};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                         const_cast<LV2_Options_Option*>(options)};
        const LV2_Feature* features[] = {&mapFeature, &optionsFeature, nullptr};

        const LV2_Descriptor* descriptor = cdv::lv2::pluginDescriptor(variantIndex);
        ASSERT_NE(descriptor, nullptr);
        // The plug-in is instantiated at 48 kHz with an empty bundle path.
        LV2_Handle plugin = descriptor->instantiate(descriptor, 48000.0, "", features);
        ASSERT_NE(plugin, nullptr);

        const cdv::lv2::PortMap ports{variant.channels};
        const int longest = *std::max_element(std::begin(kBlocks), std::end(kBlocks));
        // Buffers hold the longest block, 1500 samples, so even the block beyond the maximum stays
        // inside them. audioOut copies this shape.
        std::vector<std::vector<float>> audioIn(size_t(variant.channels),
                                                std::vector<float>(size_t(longest)));
        std::vector<std::vector<float>> audioOut = audioIn;
        for (int ch = 0; ch < variant.channels; ++ch)
        {
            descriptor->connect_port(plugin, ports.audioIn(ch), audioIn[size_t(ch)].data());
            descriptor->connect_port(plugin, ports.audioOut(ch), audioOut[size_t(ch)].data());
        }
        // Built once, before counting; toHost is a separate writable buffer for the notify port.
        const Events quiet(urids, 0.0), slow(urids, 72.0), fast(urids, 168.0);
        Events toHost(urids, 0.0);
        // latency starts at -1, so the final check only passes if the plug-in writes 0.
        float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;
        std::array<float, cdv::kNumParameters> controls{};
        descriptor->connect_port(plugin, ports.notify(), toHost.bytes.data());
        descriptor->connect_port(plugin, ports.latency(), &latency);
        descriptor->connect_port(plugin, ports.freeWheeling(), &freeWheeling);
        descriptor->connect_port(plugin, ports.enabled(), &enabled);
        for (int p = 0; p < cdv::kNumParameters; ++p)
        {
            controls[size_t(p)] = cdv::kParameterTable[p].defaultValue;
            descriptor->connect_port(plugin, ports.parameter(p), &controls[size_t(p)]);
        }
        descriptor->activate(plugin);

        cdvtest::rt::Counts total;
        std::string offenders;
        float peak = 0.0f;
        long nonFinite = 0;
        uint32_t seed = 1u;
        constexpr int kRounds = 24;
        for (int round = 0; round < kRounds; ++round)
            for (size_t b = 0; b < std::size(kBlocks); ++b)
            {
                // A running block index from 0 to 239 drives every per-block choice below.
                const int block = round * int(std::size(kBlocks)) + int(b);
                const int samples = kBlocks[b];
                for (int p = 0; p < cdv::kNumParameters; ++p)
                    controls[size_t(p)] = portValue(p, block);
                // enabled is off for 3 of every 17 blocks; freeWheeling is on for 3 of every 23
                // blocks.
                enabled = (block % 17) < 14 ? 1.0f : 0.0f;
                freeWheeling = (block % 23) < 20 ? 0.0f : 1.0f;
                // Multiples of 10 get 72 bpm and other multiples of 5 get 168 bpm; for example
                // block 10 is slow, 15 is fast and 16 is quiet.
                const Events& events = block % 5 == 0 ? (block % 10 == 0 ? slow : fast) : quiet;
                // The events port is reconnected outside the armed stretch; the const_cast is
                // needed only because the port pointer is non-const.
                descriptor->connect_port(plugin, ports.events(),
                                         const_cast<uint8_t*>(events.bytes.data()));
                for (auto& channel : audioIn)
                    for (int i = 0; i < samples; ++i)
                    {
                        seed = seed * 1664525u + 1013904223u;
                        // The linear congruential state, read as a signed 32-bit value and scaled
                        // by 0.3/2^31, gives noise in [-0.3, 0.3).
                        channel[size_t(i)] = float(int32_t(seed)) * (0.3f / 2147483648.0f);
                    }
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(toHost.bytes.data());
                // The output sequence's size is reset to the full capacity before each run,
                // telling the plug-in how much space it may write.
                sequence->atom.size = uint32_t(toHost.bytes.size() - sizeof(LV2_Atom));

                cdvtest::rt::Counts counts;
                {
                    // Only run falls inside the scope, and counts are read before the destructor
                    // disarms.
                    cdvtest::rt::ArmedScope scope;
                    descriptor->run(plugin, uint32_t(samples));
                    counts = scope.counts();
                }
                total.allocations += counts.allocations;
                total.frees += counts.frees;
                total.locks += counts.locks;
                // Descriptions are appended only while the text is under 600 characters, so a
                // failure message stays bounded.
                if (counts.total() > 0 && offenders.size() < 600)
                    offenders += "block " + std::to_string(block) + " (" + std::to_string(samples) +
                                 " samples): " + std::to_string(counts.allocations) +
                                 " allocations, " + std::to_string(counts.frees) + " frees, " +
                                 std::to_string(counts.locks) + " locks\n";
                for (const auto& channel : audioOut)
                    for (int i = 0; i < samples; ++i)
                    {
                        // Only the block's own samples are checked. Non-finite samples are counted
                        // and kept out of the peak.
                        if (!std::isfinite(channel[size_t(i)]))
                            ++nonFinite;
                        else
                            peak = std::max(peak, std::fabs(channel[size_t(i)]));
                    }
            }
        // Deactivate and cleanup run unarmed, so they may allocate freely.
        descriptor->deactivate(plugin);
        descriptor->cleanup(plugin);

        EXPECT_EQ(total.allocations, 0) << offenders;
        EXPECT_EQ(total.frees, 0) << offenders;
        EXPECT_EQ(total.locks, 0) << offenders;
        EXPECT_EQ(nonFinite, 0);
        EXPECT_GT(peak, 0.01f); // the blocks really ran the chain
        // The latency port must have been written to 0 by the end.
        EXPECT_EQ(latency, 0.0f);
    }
}
