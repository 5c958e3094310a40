// The LV2 plug-ins as convention-following hosts drive them, through lilv: time positions only
// when the transport changes, buffers shared between ports, block lengths in either width,
// the voicings as factory presets, and every port described from the parameter table.
#include "LilvHost.h"

#include "engine/FactoryPresets.h"
#include "engine/ParameterTable.h"
#include "engine/Voicings.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr const char* kStereo = "urn:brambleforge:cindervale";
constexpr const char* kMono = "urn:brambleforge:cindervale:mono";

LilvHost& host()
{
    static LilvHost shared;
    return shared;
}

// Echoes only: voicing 0's left echo sits half a beat after the sound.
void echoSettings(LilvHost::Instance& p)
{
    p.setControl("preset", 0.0f);
    p.setControl("reverb_on", 0.0f);
    p.setControl("delay_on", 1.0f);
    p.setControl("delay_mix", 100.0f);
}

// Seconds from a click to the loudest echo on the left output, the host giving its tempo (if
// any) in the first cycle only.
double leftEchoSeconds(std::optional<double> bpm)
{
    constexpr int block = 256;
    auto p = host().instantiate(kStereo, kRate, block);
    EXPECT_TRUE(p->valid());
    echoSettings(*p);
    std::vector<float> in[2], out[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        in[ch].assign(block, 0.0f);
        out[ch].assign(block, 0.0f);
    }
    p->connectAudio("audio_in_1", in[0].data());
    p->connectAudio("audio_in_2", in[1].data());
    p->connectAudio("audio_out_1", out[0].data());
    p->connectAudio("audio_out_2", out[1].data());
    if (bpm)
        p->sendPosition(*bpm);

    // Two seconds of nothing in particular (no further positions), then a click.
    const int clickBlock = int(2.0 * kRate) / block;
    const int blocks = clickBlock + int(1.2 * kRate) / block;
    std::vector<float> left;
    for (int b = 0; b < blocks; ++b)
    {
        in[0][0] = in[1][0] = (b == clickBlock) ? 1.0f : 0.0f;
        p->run(block);
        left.insert(left.end(), out[0].begin(), out[0].end());
    }
    const size_t click = size_t(clickBlock) * block;
    const size_t from = click + size_t(0.1 * kRate), to = click + size_t(1.1 * kRate);
    size_t loudest = from;
    for (size_t i = from; i < to; ++i)
        if (std::fabs(left[i]) > std::fabs(left[loudest]))
            loudest = i;
    return double(loudest - click) / kRate;
}
} // namespace

TEST(Lv2Convention, TheLastTempoTheHostGaveHolds)
{
    struct Case
    {
        std::optional<double> bpm;
        double expectedSeconds; // half a beat
    };
    const Case cases[] = {{60.0, 0.5}, {90.0, 1.0 / 3.0}, {std::nullopt, 0.25}};
    for (const auto& c : cases)
    {
        const double measured = leftEchoSeconds(c.bpm);
        EXPECT_NEAR(measured, c.expectedSeconds, 0.004)
            << "tempo " << (c.bpm ? std::to_string(*c.bpm) : std::string("none"));
    }
}

// Hosts process in place (an input and its output share a buffer) and hand inputs without a
// track channel one shared silent buffer, outputs without one a scratch buffer. None of that
// may change what the plug-in plays, and the shared silence must stay silent.
TEST(Lv2Convention, SharedAndAliasedBuffersChangeNothing)
{
    constexpr int block = 512;
    constexpr int blocks = int(4.0 * kRate) / block;
    const auto pluck = [](size_t i)
    {
        const double t = double(i) / kRate;
        return t < 1.0 ? float(0.5 * std::sin(2.0 * M_PI * 164.8 * t) * std::exp(-3.0 * t)) : 0.0f;
    };

    // Every port its own buffer, the second input silent.
    auto reference = host().instantiate(kStereo, kRate, block);
    std::vector<float> in1(block), in2(block, 0.0f), out1(block), out2(block);
    reference->connectAudio("audio_in_1", in1.data());
    reference->connectAudio("audio_in_2", in2.data());
    reference->connectAudio("audio_out_1", out1.data());
    reference->connectAudio("audio_out_2", out2.data());
    std::vector<float> expected;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            in1[size_t(i)] = pluck(size_t(b * block + i));
        reference->run(block);
        expected.insert(expected.end(), out1.begin(), out1.end());
    }

    // In place on the track's channel, the shared silence and a scratch buffer beside it.
    auto shared = host().instantiate(kStereo, kRate, block);
    std::vector<float> track(block), silence(block, 0.0f), scratch(block);
    shared->connectAudio("audio_in_1", track.data());
    shared->connectAudio("audio_out_1", track.data());
    shared->connectAudio("audio_in_2", silence.data());
    shared->connectAudio("audio_out_2", scratch.data());
    std::vector<float> played;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            track[size_t(i)] = pluck(size_t(b * block + i));
        shared->run(block);
        played.insert(played.end(), track.begin(), track.end());
        ASSERT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0.0f; }))
            << "the shared silent buffer was written in cycle " << b;
    }
    EXPECT_EQ(played, expected);
}

// Hosts give the block lengths as 4-byte integers, as 8-byte values typed as integers, as
// longs, or not at all; a cycle longer than the maximum still plays whole. Every way plays the
// same samples.
TEST(Lv2Convention, BlockLengthsInAnyWidth)
{
    const auto render = [](LilvHost::BlockOptions options, int maxBlock, int cycle)
    {
        auto p = host().instantiate(kMono, kRate, maxBlock, options);
        EXPECT_TRUE(p->valid());
        std::vector<float> in(static_cast<size_t>(cycle)), out(static_cast<size_t>(cycle));
        p->connectAudio("audio_in_1", in.data());
        p->connectAudio("audio_out_1", out.data());
        std::vector<float> result;
        for (size_t done = 0; done < 24000; done += size_t(cycle))
        {
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = float(std::sin(0.01 * double(done + i))) * ((done + i) % 4000 < 2000);
            p->run(uint32_t(cycle));
            result.insert(result.end(), out.begin(), out.end());
        }
        return result;
    };
    const auto expected = render(LilvHost::BlockOptions::int32, 4096, 100);
    using B = LilvHost::BlockOptions;
    for (const auto options : {B::int32, B::int64AsInt, B::long64, B::none})
        EXPECT_EQ(render(options, 256, 1000), expected) << "options kind " << int(options);
}

namespace
{
// A port's scale points, by value.
std::map<float, std::string> scalePointLabels(const LilvPlugin* plugin, const LilvPort* port)
{
    std::map<float, std::string> labels;
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    LILV_FOREACH(scale_points, i, points)
    {
        const LilvScalePoint* point = lilv_scale_points_get(points, i);
        labels[lilv_node_as_float(lilv_scale_point_get_value(point))] =
            lilv_node_as_string(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(points);
    return labels;
}
} // namespace

TEST(Lv2Convention, PortsAreDescribedFromTheParameterTable)
{
    for (const char* uri : {kStereo, kMono})
    {
        const LilvPlugin* plugin = host().plugin(uri);
        ASSERT_NE(plugin, nullptr) << uri;
        LilvWorld* w = host().world();
        LilvNode* integer = lilv_new_uri(w, LV2_CORE__integer);
        LilvNode* enumeration = lilv_new_uri(w, LV2_CORE__enumeration);
        LilvNode* toggled = lilv_new_uri(w, LV2_CORE__toggled);
        for (const auto& p : cdv::kParameterTable)
        {
            SCOPED_TRACE(std::string(uri) + " " + p.id);
            LilvNode* symbol = lilv_new_string(w, p.id);
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
            lilv_node_free(symbol);
            ASSERT_NE(port, nullptr);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            EXPECT_FLOAT_EQ(lilv_node_as_float(def), p.defaultValue);
            EXPECT_FLOAT_EQ(lilv_node_as_float(min), p.minimum);
            EXPECT_FLOAT_EQ(lilv_node_as_float(max), p.maximum);
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            LilvNode* name = lilv_port_get_name(plugin, port);
            EXPECT_STREQ(lilv_node_as_string(name), p.name);
            lilv_node_free(name);

            const bool isChoice = p.kind == cdv::ParameterKind::choice;
            const bool isToggle = p.kind == cdv::ParameterKind::toggle;
            EXPECT_EQ(lilv_port_has_property(plugin, port, integer), isChoice || isToggle);
            EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration), isChoice || isToggle);
            EXPECT_EQ(lilv_port_has_property(plugin, port, toggled), isToggle);
            if (isToggle)
            {
                EXPECT_EQ(scalePointLabels(plugin, port),
                          (std::map<float, std::string>{{0.0f, "Off"}, {1.0f, "On"}}));
            }
            if (isChoice)
            {
                std::map<float, std::string> expected;
                for (int i = 0; i < cdv::kNumPresets; ++i)
                    expected[float(i)] = cdv::kPresetNames[size_t(i)];
                EXPECT_EQ(scalePointLabels(plugin, port), expected);
            }
        }
        lilv_node_free(integer);
        lilv_node_free(enumeration);
        lilv_node_free(toggled);
    }
}

namespace
{
struct PortValues
{
    std::map<std::string, float> values;

    static void set(const char* symbol, void* self, const void* value, uint32_t size, uint32_t)
    {
        if (size == sizeof(float))
            static_cast<PortValues*>(self)->values[symbol] = *static_cast<const float*>(value);
        else if (size == sizeof(double))
            static_cast<PortValues*>(self)->values[symbol] =
                float(*static_cast<const double*>(value));
        else if (size == sizeof(int32_t))
            static_cast<PortValues*>(self)->values[symbol] =
                float(*static_cast<const int32_t*>(value));
    }
};
} // namespace

// Hosts that sort the factory presets by label or by URI as text (Ardour, Qtractor) list them
// in the voicings' order, 01 to 12. (lilv itself hands them out in no order a plug-in can set:
// jalv lists them as lilv does.) And each plug-in declares a class below lv2:Plugin, which a
// host that knows the core classes files among the effects rather than as a bare "Plugin".
TEST(Lv2Convention, PresetsSortInVoicingOrderAndThePluginsHaveAnEffectClass)
{
    // A world with the core classes, as a host's is.
    LilvWorld* w = lilv_world_new();
    for (const std::string bundle : {CINDERVALE_LV2_CORE_BUNDLE, CINDERVALE_LV2_BUNDLE})
    {
        LilvNode* uri = lilv_new_file_uri(w, nullptr, (bundle + "/").c_str());
        lilv_world_load_bundle(w, uri);
        lilv_node_free(uri);
    }
    lilv_world_load_specifications(w);
    lilv_world_load_plugin_classes(w);
    LilvNode* presetClass = lilv_new_uri(w, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(w, LILV_NS_RDFS "label");
    std::vector<std::string> expected;
    for (int v = 0; v < cdv::kNumPresets; ++v)
        expected.push_back(cdv::voicingLabel(v));
    for (const char* uri : {kStereo, kMono})
    {
        SCOPED_TRACE(uri);
        LilvNode* pluginUri = lilv_new_uri(w, uri);
        const LilvPlugin* plugin =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w), pluginUri);
        lilv_node_free(pluginUri);
        ASSERT_NE(plugin, nullptr);
        const LilvPluginClass* pluginClass = lilv_plugin_get_class(plugin);
        EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(pluginClass)), LV2_CORE__EQPlugin);
        std::printf("%s: class \"%s\"\n", uri,
                    lilv_node_as_string(lilv_plugin_class_get_label(pluginClass)));

        LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
        std::map<std::string, std::string> byUri; // sorted as text
        std::vector<std::string> labels;
        LILV_FOREACH(nodes, i, presets)
        {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            lilv_world_load_resource(w, preset);
            LilvNode* name = lilv_world_get(w, preset, label, nullptr);
            ASSERT_NE(name, nullptr);
            byUri[lilv_node_as_uri(preset)] = lilv_node_as_string(name);
            labels.push_back(lilv_node_as_string(name));
            lilv_node_free(name);
        }
        lilv_nodes_free(presets);
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, expected) << "sorted by label";
        labels.clear();
        for (const auto& [presetUri, name] : byUri)
            labels.push_back(name);
        EXPECT_EQ(labels, expected) << "sorted by URI";
    }
    EXPECT_EQ(expected.front(), "01. Classic Acoustic");
    EXPECT_EQ(expected.back(), "12. Aggressive Funk / Tight Rhythm");
    lilv_node_free(presetClass);
    lilv_node_free(label);
    lilv_world_free(w);
}

// The twelve voicings are each plug-in's factory presets, named as the editor numbers them,
// each setting its voicing, that voicing's AUTO-TARGET clean-up and every other parameter's
// default.
TEST(Lv2Convention, VoicingsAreFactoryPresets)
{
    LilvWorld* w = host().world();
    LilvNode* presetClass = lilv_new_uri(w, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(w, LILV_NS_RDFS "label");
    for (const char* uri : {kStereo, kMono})
    {
        const LilvPlugin* plugin = host().plugin(uri);
        ASSERT_NE(plugin, nullptr);
        LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
        std::map<std::string, PortValues> byLabel;
        LILV_FOREACH(nodes, i, presets)
        {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            lilv_world_load_resource(w, preset);
            LilvNodes* labels = lilv_world_find_nodes(w, preset, label, nullptr);
            ASSERT_EQ(lilv_nodes_size(labels), 1u);
            const std::string name = lilv_node_as_string(lilv_nodes_get_first(labels));
            lilv_nodes_free(labels);
            LilvState* state = lilv_state_new_from_world(w, host().mapFeature(), preset);
            ASSERT_NE(state, nullptr) << name;
            lilv_state_emit_port_values(state, PortValues::set, &byLabel[name]);
            lilv_state_free(state);
        }
        lilv_nodes_free(presets);
        ASSERT_EQ(byLabel.size(), size_t(cdv::kNumPresets)) << uri;
        for (int v = 0; v < cdv::kNumPresets; ++v)
        {
            const std::string name = cdv::voicingLabel(v);
            SCOPED_TRACE(std::string(uri) + " " + name);
            ASSERT_EQ(byLabel.count(name), 1u);
            const auto& values = byLabel[name].values;
            EXPECT_EQ(values.size(), size_t(cdv::kNumParameters));
            for (const auto& p : cdv::kParameterTable)
            {
                // The voicing, its AUTO-TARGET clean-up, every other default.
                float expected = p.defaultValue;
                if (p.parameter == cdv::Parameter::preset)
                    expected = float(v);
                else if (p.parameter == cdv::Parameter::ns1)
                    expected = cdv::autoNs1Percent(v);
                ASSERT_EQ(values.count(p.id), 1u) << p.id;
                EXPECT_FLOAT_EQ(values.at(p.id), expected) << p.id;
            }
        }
    }
    lilv_node_free(presetClass);
    lilv_node_free(label);
}
