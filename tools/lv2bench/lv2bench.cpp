// A small LV2 host that times plug-ins side by side on the same plucked-guitar take.
//
// lilv's own tools cannot drive plug-ins that need the options feature or atom ports (as the
// framework's LV2 plug-ins do), so this host provides urid:map and urid:unmap, options with the
// block length bounds and the sample rate, bounded and fixed block lengths, connects every
// port (empty atom sequences, control ports at their defaults unless set), sends patch:Set
// messages for plug-ins that take their parameters that way, and times run() alone.
//
//   lv2bench [--rate HZ] [--block N] [--seconds S] [--rounds R]
//            --plugin NAME URI [--set SYMBOL=VALUE]... [--param KEY=VALUE]...
//            [--plugin ...] [--chain NAME=A+B+...]... [--ours NAME] [--only NAME]
//
// --set sets a control port by symbol; --param sends patch:Set with the property URI
// "<plugin URI>:KEY" and a float value. Rounds run every plug-in in turn, so a noisy machine
// disturbs them alike; the figure kept per plug-in is its fastest round. --chain adds up the
// figures of its members; --ours prints the ratio of that plug-in to each chain.
#include "signals/PluckedGuitar.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// urid:map and urid:unmap over one table.
struct UridTable
{
    // Each mapped string sits at index id - 1, so ids start at 1 and 0 is never handed out as a
    // URID.
    std::vector<std::string> uris;
    std::map<std::string, LV2_URID> ids;

    // A repeated URI returns its first id; a new one is appended and gets the new table size, so
    // the first URI mapped becomes 1 and the second becomes 2.
    LV2_URID map(const char* uri)
    {
        const auto it = ids.find(uri);
        if (it != ids.end())
            return it->second;
        uris.emplace_back(uri);
        const auto id = static_cast<LV2_URID>(uris.size());
        ids.emplace(uri, id);
        return id;
    }
    // Returns nullptr for 0 and for any id this table never issued.
    const char* unmap(LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }
};

// C callbacks for the LV2 features; the handle is the UridTable that Host stores in mapFeature and
// unmapFeature.
LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri)
{
    return static_cast<UridTable*>(h)->map(uri);
}

const char* unmapUri(LV2_URID_Unmap_Handle h, LV2_URID id)
{
    return static_cast<UridTable*>(h)->unmap(id);
}

// name is the label that --chain, --ours and --only match against; controls and params keep their
// command-line order.
struct PluginSetup
{
    std::string name;
    std::string uri;
    std::vector<std::pair<std::string, float>> controls;
    std::vector<std::pair<std::string, float>> params;
};

struct Chain
{
    std::string name;
    std::vector<std::string> members;
};

// Bytes per atom port buffer, held as 65536 / 8 = 8192 uint64_t elements.
constexpr size_t kAtomCapacity = 65536;

// One instantiated plug-in with its port buffers.
struct Loaded
{
    PluginSetup setup;
    LilvInstance* instance = nullptr;
    std::vector<float> controlValues;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<int> audioInPorts, audioOutPorts;
    std::vector<std::vector<uint64_t>> atomIn, atomOut; // 8-byte aligned
    std::vector<std::vector<float>> cvBuffers;
    // One ns-per-frame figure per measured round, in round order.
    std::vector<double> roundNsPerFrame;
    // Sum of squared output samples and their count, read in main for the RMS column.
    double outputEnergy = 0.0;
    size_t outputCount = 0;
};

// Options and features point at this object's own members (urids, blockLength, sampleRate, mapF
// and the others), so a Host must stay where it is once setUp has run.
struct Host
{
    UridTable urids;
    LV2_URID_Map mapFeature{&urids, mapUri};
    LV2_URID_Unmap unmapFeature{&urids, unmapUri};
    // One value serves as min, max and nominal block length, which is what the bounded and fixed
    // block-length features promise.
    int32_t blockLength = 256;
    float sampleRate = 48000.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapF{LV2_URID__map, &mapFeature};
    LV2_Feature unmapF{LV2_URID__unmap, &unmapFeature};
    LV2_Feature optionsF{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedF{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature fixedF{LV2_BUF_SIZE__fixedBlockLength, nullptr};
    LV2_Feature powerOf2F{LV2_BUF_SIZE__powerOf2BlockLength, nullptr};
    // Six features plus the null terminator that instantiate expects.
    const LV2_Feature* features[7] = {};

    // Must run before any load(), because instantiate reads features. The final all-zero option
    // ends the options list.
    void setUp()
    {
        const LV2_URID intType = urids.map(LV2_ATOM__Int);
        const LV2_URID floatType = urids.map(LV2_ATOM__Float);
        options = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength),
                    sizeof(int32_t), intType, &blockLength},
                   {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength),
                    sizeof(int32_t), intType, &blockLength},
                   {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength),
                    sizeof(int32_t), intType, &blockLength},
                   {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float),
                    floatType, &sampleRate},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        // Points into the options vector, so assigning options again would leave this pointer
        // stale.
        optionsF.data = options.data();
        const LV2_Feature* list[] = {&mapF,   &unmapF,    &optionsF, &boundedF,
                                     &fixedF, &powerOf2F, nullptr};
        std::copy(std::begin(list), std::end(list), features);
    }
};

// Writes an atom sequence holding one patch:Set per parameter into buf.
void writePatchSets(Host& host, const PluginSetup& setup, std::vector<uint64_t>& buf)
{
    // The forge writes straight into buf, bounded by its byte size (kAtomCapacity for a port
    // buffer).
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &host.mapFeature);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buf.data()),
                              buf.size() * sizeof(uint64_t));
    LV2_Atom_Forge_Frame seqFrame;
    lv2_atom_forge_sequence_head(&forge, &seqFrame, 0);
    for (const auto& [key, value] : setup.params)
    {
        // A key without ':' is prefixed with the plug-in URI, so URI P and key drive give
        // "P:drive"; a key that contains ':' is used as the full property URI.
        const std::string property =
            key.find(':') == std::string::npos ? setup.uri + ":" + key : key;
        // Every event has time 0, so all parameters arrive before the first frame of the block.
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame objFrame;
        lv2_atom_forge_object(&forge, &objFrame, 0, host.urids.map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, host.urids.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, host.urids.map(property.c_str()));
        lv2_atom_forge_key(&forge, host.urids.map(LV2_PATCH__value));
        lv2_atom_forge_float(&forge, value);
        lv2_atom_forge_pop(&forge, &objFrame);
    }
    // Closing the sequence frame sets its atom size to cover every event written.
    lv2_atom_forge_pop(&forge, &seqFrame);
}

// Size equals the sequence body header alone, meaning zero events; bytes past the header are left
// as they are.
void emptySequence(Host& host, std::vector<uint64_t>& buf)
{
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buf.data());
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->atom.type = host.urids.map(LV2_ATOM__Sequence);
    seq->body.unit = 0;
    seq->body.pad = 0;
}

// Before each run the output atom size states the space available, here 65536 - 8 = 65528 bytes,
// as a Chunk. It is reset every block because the plug-in overwrites it with what it wrote.
void prepareOutputAtoms(Host& host, Loaded& p)
{
    for (auto& buf : p.atomOut)
    {
        auto* atom = reinterpret_cast<LV2_Atom*>(buf.data());
        atom->size = static_cast<uint32_t>(buf.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
        atom->type = host.urids.map(LV2_ATOM__Chunk);
    }
}

// Returns false only if the plug-in is not found or will not instantiate. Unknown --set symbols
// and non-stereo audio only print warnings. The instance is activated before returning.
bool load(Host& host, LilvWorld* world, const LilvPlugins* all, Loaded& p)
{
    LilvNode* uri = lilv_new_uri(world, p.setup.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(all, uri);
    lilv_node_free(uri);
    if (plugin == nullptr)
    {
        std::fprintf(stderr, "lv2bench: plug-in not found: %s\n", p.setup.uri.c_str());
        return false;
    }
    p.instance = lilv_plugin_instantiate(plugin, host.sampleRate, host.features);
    if (p.instance == nullptr)
    {
        std::fprintf(stderr, "lv2bench: cannot instantiate %s\n", p.setup.uri.c_str());
        return false;
    }

    LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* cvClass = lilv_new_uri(world, LV2_CORE__CVPort);

    const uint32_t numPorts = lilv_plugin_get_num_ports(plugin);
    // Ports without a default give NaN here, which becomes 0 below.
    std::vector<float> mins(numPorts), maxs(numPorts), defaults(numPorts);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
    // Sized to every port so each control port has its own slot; ports keep pointers into it, so
    // it must not be resized after this loop.
    p.controlValues.assign(numPorts, 0.0f);
    const size_t block = static_cast<size_t>(host.blockLength);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool input = lilv_port_is_a(plugin, port, inputClass);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        if (lilv_port_is_a(plugin, port, audioClass))
        {
            // Ports point at each inner vector's data; moving inner vectors when the outer one
            // grows keeps those heap buffers, so earlier connections stay valid.
            auto& list = input ? p.audioIn : p.audioOut;
            list.emplace_back(block, 0.0f);
            (input ? p.audioInPorts : p.audioOutPorts).push_back(static_cast<int>(i));
            lilv_instance_connect_port(p.instance, i, list.back().data());
        }
        else if (lilv_port_is_a(plugin, port, controlClass))
        {
            // Every --set for this symbol is applied in order, so the last one wins.
            float v = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            for (const auto& [s, value] : p.setup.controls)
                if (s == symbol)
                    v = value;
            p.controlValues[i] = v;
            lilv_instance_connect_port(p.instance, i, &p.controlValues[i]);
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            auto& list = input ? p.atomIn : p.atomOut;
            list.emplace_back(kAtomCapacity / sizeof(uint64_t), 0);
            // Output atom buffers stay zeroed here; prepareOutputAtoms sets their header before
            // each run.
            if (input)
                emptySequence(host, list.back());
            lilv_instance_connect_port(p.instance, i, list.back().data());
        }
        else if (lilv_port_is_a(plugin, port, cvClass))
        {
            p.cvBuffers.emplace_back(block, 0.0f);
            lilv_instance_connect_port(p.instance, i, p.cvBuffers.back().data());
        }
        else
        {
            // Ports of any other class are connected to null.
            lilv_instance_connect_port(p.instance, i, nullptr);
        }
    }
    // Only symbols that match no port at all are reported; one naming an audio, atom or CV port
    // passes without a warning and has no effect.
    for (const auto& [s, value] : p.setup.controls)
    {
        bool found = false;
        for (uint32_t i = 0; i < numPorts; ++i)
            found = found || s == lilv_node_as_string(lilv_port_get_symbol(
                                      plugin, lilv_plugin_get_port_by_index(plugin, i)));
        if (!found)
            std::fprintf(stderr, "lv2bench: %s has no port '%s'\n", p.setup.name.c_str(),
                         s.c_str());
    }
    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(inputClass);
    lilv_node_free(atomClass);
    lilv_node_free(cvClass);
    // The plug-in still runs: feed alternates left and right across however many inputs exist, and
    // every output counts toward the RMS.
    if (p.audioIn.size() != 2 || p.audioOut.size() != 2)
        std::fprintf(stderr, "lv2bench: %s has %zu inputs and %zu outputs, not 2 and 2\n",
                     p.setup.name.c_str(), p.audioIn.size(), p.audioOut.size());
    lilv_instance_activate(p.instance);
    return true;
}

struct Take
{
    std::vector<float> left, right;
};

// Feeds one block of the take, cycling, to the plug-in's inputs.
void feed(Loaded& p, const Take& take, size_t pos, size_t n)
{
    // Even-numbered inputs get the left channel and odd ones the right; the caller keeps pos + n
    // within the take.
    for (size_t c = 0; c < p.audioIn.size(); ++c)
    {
        const auto& src = c % 2 == 0 ? take.left : take.right;
        std::memcpy(p.audioIn[c].data(), src.data() + pos, n * sizeof(float));
    }
}

} // namespace

// The measured region: only these run() calls are timed, and only this function is counted
// when callgrind is told --toggle-collect=cdvbench_measured_run.
extern "C" __attribute__((noinline)) double cdvbench_measured_run(LilvInstance* instance,
                                                                  uint32_t frames)
{
    // Only the run() call falls between the two clock reads. noinline and C linkage keep a
    // separate symbol with a fixed name for callgrind's toggle.
    const auto start = std::chrono::steady_clock::now();
    lilv_instance_run(instance, frames);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

extern "C" __attribute__((noinline)) void cdvbench_unmeasured_run(LilvInstance* instance,
                                                                  uint32_t frames)
{
    // The same call outside the collected region, used for warm-up and the parameter block.
    lilv_instance_run(instance, frames);
}

namespace
{

// Runs the whole take through a plug-in once; returns ns per frame when measured.
double runTake(Host& host, Loaded& p, const Take& take, bool measured)
{
    // Only whole blocks are run: 100000 frames at block 256 give 390 blocks, 99840 frames, and the
    // last 160 are never fed.
    const size_t block = static_cast<size_t>(host.blockLength);
    double ns = 0.0;
    size_t frames = 0;
    for (size_t pos = 0; pos + block <= take.left.size(); pos += block)
    {
        feed(p, take, pos, block);
        // Inputs are emptied every block, so patch:Set messages reach the plug-in only in the
        // parameter block sent from main.
        for (auto& buf : p.atomIn)
            emptySequence(host, buf);
        prepareOutputAtoms(host, p);
        if (measured)
            ns += cdvbench_measured_run(p.instance, static_cast<uint32_t>(block));
        else
            cdvbench_unmeasured_run(p.instance, static_cast<uint32_t>(block));
        frames += block;
        // Energy is also summed during the unmeasured warm-up; main clears it afterwards.
        for (const auto& out : p.audioOut)
            for (float v : out)
                p.outputEnergy += static_cast<double>(v) * v;
        p.outputCount += block * p.audioOut.size();
    }
    // Total run time divided by frames run; a take shorter than one block gives 0.
    return frames > 0 ? ns / static_cast<double>(frames) : 0.0;
}

void usage()
{
    std::fprintf(
        stderr, "usage: lv2bench [--rate HZ] [--block N] [--seconds S] [--rounds R]\n"
                "                --plugin NAME URI [--set SYMBOL=VALUE]... [--param KEY=VALUE]...\n"
                "                [--chain NAME=A+B+...]... [--ours NAME] [--only NAME]\n");
}

// The value is parsed from the text after the first '='; strtof yields 0 for text that is not a
// number, so "gain=" sets 0 without an error.
bool splitAssign(const std::string& s, std::string& key, float& value)
{
    const auto eq = s.find('=');
    if (eq == std::string::npos)
        return false;
    key = s.substr(0, eq);
    value = std::strtof(s.c_str() + eq + 1, nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Host host;
    float seconds = 8.0f;
    int rounds = 5;
    std::vector<PluginSetup> specs;
    std::vector<Chain> chains;
    std::string ours, only;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // An option given without its value falls through to usage.
        const bool hasValue = i + 1 < argc;
        if (a == "--rate" && hasValue)
            host.sampleRate = std::strtof(argv[++i], nullptr);
        else if (a == "--block" && hasValue)
            host.blockLength = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && hasValue)
            seconds = std::strtof(argv[++i], nullptr);
        else if (a == "--rounds" && hasValue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--plugin" && i + 2 < argc)
        {
            specs.push_back({argv[i + 1], argv[i + 2], {}, {}});
            i += 2;
        }
        else if ((a == "--set" || a == "--param") && hasValue && !specs.empty())
        {
            std::string key;
            float value = 0.0f;
            if (!splitAssign(argv[++i], key, value))
            {
                usage();
                return 2;
            }
            (a == "--set" ? specs.back().controls : specs.back().params).emplace_back(key, value);
        }
        else if (a == "--chain" && hasValue)
        {
            // "full=A+B" gives the chain full with members A and B. Without '=', eq + 1 wraps to
            // 0, but the loop is skipped, so the chain is named by the whole text and has no
            // members.
            const std::string s = argv[++i];
            const auto eq = s.find('=');
            Chain chain{s.substr(0, eq), {}};
            size_t from = eq + 1;
            while (eq != std::string::npos && from <= s.size())
            {
                const auto plus = s.find('+', from);
                chain.members.push_back(s.substr(from, plus - from));
                if (plus == std::string::npos)
                    break;
                from = plus + 1;
            }
            chains.push_back(chain);
        }
        else if (a == "--ours" && hasValue)
            ours = argv[++i];
        else if (a == "--only" && hasValue)
            only = argv[++i];
        else
        {
            usage();
            return 2;
        }
    }
    // Chains and --ours still refer to the removed names; chains missing a member are skipped when
    // printing.
    if (!only.empty())
        specs.erase(std::remove_if(specs.begin(), specs.end(),
                                   [&](const PluginSetup& s) { return s.name != only; }),
                    specs.end());
    if (specs.empty())
    {
        usage();
        return 2;
    }

    host.setUp();
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    const LilvPlugins* all = lilv_world_get_all_plugins(world);

    // A stereo DI take: the right side a little later and quieter, as from a second pickup.
    Take take;
    // The right channel is the left one delayed by 7 samples and scaled by 0.8, so its first 7
    // samples stay 0.
    take.left = cdvsig::PluckedGuitar(host.sampleRate).render(seconds);
    take.right.assign(take.left.size(), 0.0f);
    for (size_t n = 7; n < take.left.size(); ++n)
        take.right[n] = 0.8f * take.left[n - 7];

    std::vector<std::unique_ptr<Loaded>> plugins;
    for (const auto& setup : specs)
    {
        auto p = std::make_unique<Loaded>();
        p->setup = setup;
        if (!load(host, world, all, *p))
            return 1;
        // Parameters that travel as messages go in with the first block.
        if (!setup.params.empty() && !p->atomIn.empty())
        {
            // Only the first atom input gets the messages; this block runs from position 0,
            // unmeasured, and its output is not counted.
            writePatchSets(host, setup, p->atomIn[0]);
            feed(*p, take, 0, static_cast<size_t>(host.blockLength));
            prepareOutputAtoms(host, *p);
            cdvbench_unmeasured_run(p->instance, static_cast<uint32_t>(host.blockLength));
        }
        // Warm-up: one pass settles every state, fills the lines and faults in their memory.
        runTake(host, *p, take, false);
        // Cleared after warm-up so the RMS covers only the measured rounds.
        p->outputEnergy = 0.0;
        p->outputCount = 0;
        plugins.push_back(std::move(p));
    }

    // Each round runs every plug-in once, in order, before the next round starts.
    for (int r = 0; r < rounds; ++r)
        for (auto& p : plugins)
            p->roundNsPerFrame.push_back(runTake(host, *p, take, true));

    std::map<std::string, double> best;
    std::printf("%-22s %14s %14s %12s\n", "plug-in", "ns/frame best", "ns/frame med", "out RMS dB");
    for (auto& p : plugins)
    {
        // Sorted copy: front is the fastest round and v[size / 2] the median, the upper middle for
        // an even count (with 4 rounds, the third fastest).
        auto v = p->roundNsPerFrame;
        std::sort(v.begin(), v.end());
        best[p->setup.name] = v.front();
        // At least 1 in the count avoids dividing by zero; the 1e-12 floor prints silence as -240
        // dB.
        const double rms = std::sqrt(p->outputEnergy / std::max<size_t>(1, p->outputCount));
        std::printf("%-22s %14.1f %14.1f %12.1f\n", p->setup.name.c_str(), v.front(),
                    v[v.size() / 2], 20.0 * std::log10(std::max(rms, 1e-12)));
    }
    // The take length rounded down to whole blocks, matching what runTake actually ran.
    std::printf("frames_per_round %zu\n", take.left.size() / static_cast<size_t>(host.blockLength) *
                                              static_cast<size_t>(host.blockLength));

    // A chain's figure is the sum of its members' best rounds; it is skipped if any member is not
    // loaded, for example after --only or a misspelled name.
    for (const auto& chain : chains)
    {
        double sum = 0.0;
        bool complete = true;
        for (const auto& m : chain.members)
        {
            const auto it = best.find(m);
            complete = complete && it != best.end();
            sum += it != best.end() ? it->second : 0.0;
        }
        if (!complete)
            continue;
        std::printf("chain %-16s %10.1f ns/frame", chain.name.c_str(), sum);
        // The ratio appears only when --ours names a loaded plug-in.
        if (!ours.empty() && best.count(ours) != 0)
            std::printf("   %s / chain = %.3f", ours.c_str(), best[ours] / sum);
        std::printf("\n");
    }

    for (auto& p : plugins)
    {
        // Each instance is deactivated before it is freed.
        lilv_instance_deactivate(p->instance);
        lilv_instance_free(p->instance);
    }
    lilv_world_free(world);
    return 0;
}
