/*
 * Loads a lilv world holding just the build's bundle, maps URIs to small integers for plug-ins,
 * and makes Instances that each own one activated lilv instance. An Instance passes the block
 * lengths as options pointing into its own blockLength array, connects each control port to its
 * controls vector and each atom port to one of two event buffers; audio ports wait for
 * connectAudio. Each run rebuilds the input sequence, adding a time position only when
 * sendPosition set one, and resets the output's room before the plug-in runs. The host must
 * outlive its instances, which map and query through it.
 */
#include "LilvHost.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>

#include <cmath>
#include <stdexcept>

namespace
{
// Counted in uint64_t words so each atom buffer starts 8-byte aligned.
constexpr size_t kEventWords = 1024; // 8 KiB
}

LilvHost::LilvHost() : lilvWorld(lilv_world_new())
{
    lilv_world_load_specifications(lilvWorld);
    lilv_world_load_plugin_classes(lilvWorld);
    // Only this one bundle is loaded, never lilv_world_load_all, so plug-ins installed elsewhere
    // stay unseen.
    const std::string bundle = std::string("file://") + CINDERVALE_LV2_BUNDLE + "/";
    LilvNode* bundleUri = lilv_new_uri(lilvWorld, bundle.c_str());
    lilv_world_load_bundle(lilvWorld, bundleUri);
    lilv_node_free(bundleUri);
}

LilvHost::~LilvHost()
{
    lilv_world_free(lilvWorld);
}

// Returns nullptr for a URI the bundle lacks; instantiate turns that into an exception.
const LilvPlugin* LilvHost::plugin(const std::string& uri) const
{
    LilvNode* node = lilv_new_uri(lilvWorld, uri.c_str());
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), node);
    lilv_node_free(node);
    return found;
}

// IDs follow first request, starting at 1, so 0 is never handed out: the first new URI gets 1, the
// next 2, and a repeat gets its old ID. Entries are never erased, so size()+1 is always unused.
LV2_URID LilvHost::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<LilvHost*>(handle)->uris;
    const auto it = uris.find(uri);
    if (it != uris.end())
        return it->second;
    const auto id = LV2_URID(uris.size() + 1);
    uris.emplace(uri, id);
    return id;
}

LV2_URID LilvHost::map(const char* uri)
{
    return mapUri(this, uri);
}

// A plug-in that refuses to instantiate still yields an Instance, whose valid() is false.
std::unique_ptr<LilvHost::Instance> LilvHost::instantiate(const std::string& uri, double rate,
                                                          int maxBlock, BlockOptions options)
{
    const LilvPlugin* p = plugin(uri);
    if (p == nullptr)
        throw std::runtime_error("plug-in not in the bundle: " + uri);
    return std::make_unique<Instance>(*this, p, rate, maxBlock, options);
}

LilvHost::Instance::Instance(LilvHost& hostIn, const LilvPlugin* pluginIn, double rate,
                             int maxBlock, BlockOptions blockOptions)
    : host(hostIn), plugin(pluginIn), eventsIn(kEventWords), eventsOut(kEventWords)
{
    // Held as int64_t so an 8-byte option reads the whole value.
    blockLength[0] = blockLength[1] = maxBlock;
    if (blockOptions != BlockOptions::none)
    {
        // int32 gives size 4 typed Int, int64AsInt size 8 typed Int, long64 size 8 typed Long.
        const bool wide = blockOptions != BlockOptions::int32;
        const LV2_URID type =
            host.map(blockOptions == BlockOptions::long64 ? LV2_ATOM__Long : LV2_ATOM__Int);
        const uint32_t size = wide ? 8 : 4;
        // A 4-byte value is the first half of the 8-byte slot on this little-endian machine.
        for (int i = 0; i < 2; ++i)
            options.push_back(
                {LV2_OPTIONS_INSTANCE, 0,
                 host.map(i == 0 ? LV2_BUF_SIZE__maxBlockLength : LV2_BUF_SIZE__nominalBlockLength),
                 size, type, &blockLength[i]});
    }
    // The all-zero entry ends the list; options is a member, so the array lives as long as the
    // instance.
    options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    static const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature mapFeature{LV2_URID__map, host.mapFeature()};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &bounded, nullptr};
    instance = lilv_plugin_instantiate(plugin, rate, features);
    if (instance == nullptr)
        return;

    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized before any port is connected, since ports hold element addresses that a later
    // reallocation would invalidate.
    controls.assign(ports, 0.0f);
    std::vector<float> minimum(ports), maximum(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    LilvNode* controlClass = lilv_new_uri(host.world(), LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(host.world(), LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(host.world(), LV2_CORE__InputPort);
    for (uint32_t i = 0; i < ports; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        if (lilv_port_is_a(plugin, port, controlClass))
        {
            // lilv reports NaN for a port without a default, so such a port starts at 0.
            controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port(instance, i, &controls[i]);
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
            lilv_instance_connect_port(instance, i,
                                       lilv_port_is_a(plugin, port, inputClass) ? eventsIn.data()
                                                                                : eventsOut.data());
    }
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
    // Activated only after every control and atom port is connected.
    lilv_instance_activate(instance);
}

LilvHost::Instance::~Instance()
{
    // Null when instantiation failed, leaving nothing to deactivate or free.
    if (instance != nullptr)
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
}

// Throws on an unknown symbol, so setControl, control and connectAudio never index a wrong port.
uint32_t LilvHost::Instance::portIndex(const char* symbol) const
{
    LilvNode* node = lilv_new_string(host.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, node);
    lilv_node_free(node);
    if (port == nullptr)
        throw std::runtime_error(std::string("no port ") + symbol);
    return lilv_port_get_index(plugin, port);
}

void LilvHost::Instance::setControl(const char* symbol, float value)
{
    // The port reads controls directly, so the value applies from the next run.
    controls[portIndex(symbol)] = value;
}

float LilvHost::Instance::control(const char* symbol) const
{
    return controls[portIndex(symbol)];
}

void LilvHost::Instance::connectAudio(const char* symbol, float* data)
{
    lilv_instance_connect_port(instance, portIndex(symbol), data);
}

void LilvHost::Instance::sendPosition(double bpm)
{
    // Only the last tempo set before a run is sent.
    pendingBpm = bpm;
}

void LilvHost::Instance::run(uint32_t samples)
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, host.mapFeature());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(eventsIn.data()),
                              eventsIn.size() * sizeof(uint64_t));
    LV2_Atom_Forge_Frame sequence;
    // Frame time 0 below puts the position at the cycle's first sample.
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    if (pendingBpm)
    {
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, host.map(LV2_TIME__Position));
        lv2_atom_forge_key(&forge, host.map(LV2_TIME__speed));
        lv2_atom_forge_float(&forge, 1.0f);
        lv2_atom_forge_key(&forge, host.map(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&forge, float(*pendingBpm));
        lv2_atom_forge_pop(&forge, &object);
        // Cleared so later cycles carry an empty sequence.
        pendingBpm.reset();
    }
    lv2_atom_forge_pop(&forge, &sequence);
    // The output's room, as hosts give it before each cycle.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut.data());
    out->atom.type = host.map(LV2_ATOM__Chunk);
    // The room excludes the atom header: 8192 - 8 = 8184 bytes.
    out->atom.size = uint32_t(eventsOut.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
    lilv_instance_run(instance, samples);
}
