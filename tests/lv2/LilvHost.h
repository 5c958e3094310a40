#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A small LV2 host on lilv that sees only the bundle this build made (never ~/.lv2 or the
// system's folders), and behaves as convention-following hosts do: it maps URIs, passes the
// block lengths as options, and gives the host's time only in the cycles it chooses.
class LilvHost
{
public:
    LilvHost();
    ~LilvHost();
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin(const std::string& uri) const;
    LV2_URID map(const char* uri);
    LV2_URID_Map* mapFeature() { return &urid; }

    // How the host hands the block lengths: as 4-byte integers, as 8-byte values typed as
    // integers (as some hosts do), as atom:Long, or not at all.
    enum class BlockOptions
    {
        int32,
        int64AsInt,
        long64,
        none
    };

    class Instance;
    std::unique_ptr<Instance> instantiate(const std::string& uri, double rate, int maxBlock,
                                          BlockOptions options = BlockOptions::int32);

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);

    LilvWorld* lilvWorld = nullptr;
    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map urid{this, mapUri};
};

class LilvHost::Instance
{
public:
    Instance(LilvHost& host, const LilvPlugin* plugin, double rate, int maxBlock,
             BlockOptions options);
    ~Instance();

    bool valid() const { return instance != nullptr; }
    LilvInstance* raw() const { return instance; }
    uint32_t portIndex(const char* symbol) const;

    // Every control input at its default, the atom ports given room; audio ports are the
    // caller's to connect.
    void setControl(const char* symbol, float value);
    float control(const char* symbol) const;
    void connectAudio(const char* symbol, float* data);

    // The next cycle's event input carries a position at this tempo (rolling), then nothing.
    void sendPosition(double bpm);
    void run(uint32_t samples);

private:
    LilvHost& host;
    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    int64_t blockLength[2] = {};
    std::vector<LV2_Options_Option> options;
    std::vector<float> controls;
    std::vector<uint64_t> eventsIn, eventsOut; // 8-byte aligned atom buffers
    std::optional<double> pendingBpm;
};
