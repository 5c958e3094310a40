// Writes the LV2 bundle's metadata, all of it from the plug-in's own tables: the manifest,
// one description per plug-in (stereo and mono: ports, features, every parameter as a control
// port with its range, default and labels), the editor's description and the twelve voicings
// as factory presets of each plug-in.
//
// Usage: lv2_bundle_metadata <bundle folder> <library file name>
#include "formats/Lv2Layout.h"
#include "formats/Lv2Turtle.h"

#include "engine/FactoryPresets.h"
#include "engine/ParameterTable.h"
#include "engine/Voicings.h"
#include "processor/ParameterText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
using cdv::lv2::Term;
using cdv::lv2::TurtleWriter;
using cdv::lv2::Variant;

// Namespace prefixes given to every TurtleWriter; each curie in this file such as "lv2:port" or
// "units:db" relies on its prefix being listed here, so a new vocabulary needs a new entry first.
const std::vector<std::pair<std::string, std::string>> kPrefixes = {
    {"atom", "http://lv2plug.in/ns/ext/atom#"},
    {"bufs", "http://lv2plug.in/ns/ext/buf-size#"},
    {"doap", "http://usefulinc.com/ns/doap#"},
    {"foaf", "http://xmlns.com/foaf/0.1/"},
    {"lv2", "http://lv2plug.in/ns/lv2core#"},
    {"opts", "http://lv2plug.in/ns/ext/options#"},
    {"pg", "http://lv2plug.in/ns/ext/port-groups#"},
    {"pprop", "http://lv2plug.in/ns/ext/port-props#"},
    {"pset", "http://lv2plug.in/ns/ext/presets#"},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"rdfs", "http://www.w3.org/2000/01/rdf-schema#"},
    {"rsz", "http://lv2plug.in/ns/ext/resize-port#"},
    {"state", "http://lv2plug.in/ns/ext/state#"},
    {"time", "http://lv2plug.in/ns/ext/time#"},
    {"ui", "http://lv2plug.in/ns/extensions/ui#"},
    {"units", "http://lv2plug.in/ns/extensions/units#"},
    {"urid", "http://lv2plug.in/ns/ext/urid#"},
    {"xsd", "http://www.w3.org/2001/XMLSchema#"},
};
// Written as a full URI because none of the prefixes above covers this namespace.
const char* const kInstanceAccess = "http://lv2plug.in/ns/ext/instance-access";

// Bundle folder from the command line; main sets it before any file is written, and writeTurtle
// puts it in front of each file name.
std::string bundle;

// Reports the problem on stderr and ends the process with status 1, so a half-written bundle stops
// the build instead of being installed.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "lv2_bundle_metadata: %s\n", what.c_str());
    std::exit(1);
}

// Writes one file of the bundle; a failure fails the build.
void writeTurtle(const std::string& name, const std::function<void(TurtleWriter&)>& body)
{
    // The name is joined to the bundle folder with a plain "/", so names stay relative and flat,
    // e.g. "presets.ttl".
    const std::string path = bundle + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fail("cannot write " + path);
    // Stays false unless finish reports success, so an output error inside the writer also fails
    // the file.
    bool written = false;
    {
        // The writer lives in its own block so that it is destroyed before fclose runs on the file
        // it writes to.
        TurtleWriter turtle(file, kPrefixes);
        body(turtle);
        written = turtle.finish();
    }
    // A failed close counts as a failed write too, since buffered output may only be flushed at
    // close.
    if (std::fclose(file) != 0 || !written)
        fail("cannot write " + path);
}

// Mono variants get their own description file; any other channel count shares the stereo name,
// and both the manifest and writePlugin call this, so the two always agree.
std::string descriptionFile(const Variant& v)
{
    return v.channels == 1 ? "cindervale-mono.ttl" : "cindervale.ttl";
}

// Builds the preset URI from the plug-in URI plus ":preset:" and the voicing number; writeManifest
// and writePresets both use it, so each manifest entry finds its preset in presets.ttl.
std::string presetUri(const Variant& v, int voicing)
{
    return std::string(v.uri) + ":preset:" + cdv::voicingNumber(voicing);
}

// The manifest only announces each plug-in, its presets and the editor, and points hosts at the
// other files for details.
void writeManifest(const std::string& library)
{
    writeTurtle("manifest.ttl",
                [&](TurtleWriter& t)
                {
                    for (const auto& v : cdv::lv2::kVariants)
                    {
                        const auto plugin = Term::uri(v.uri);
                        t.add(plugin, "rdf:type", Term::curie("lv2:Plugin"));
                        t.add(plugin, "lv2:binary", Term::uri(library));
                        t.add(plugin, "rdfs:seeAlso", Term::uri(descriptionFile(v)));
                        // Lists all kNumPresets presets of this variant, so the host knows about
                        // them without reading presets.ttl until it needs them.
                        for (int i = 0; i < cdv::kNumPresets; ++i)
                        {
                            const auto preset = Term::uri(presetUri(v, i));
                            t.add(preset, "rdf:type", Term::curie("pset:Preset"));
                            t.add(preset, "lv2:appliesTo", plugin);
                            t.add(preset, "rdfs:seeAlso", Term::uri("presets.ttl"));
                        }
                    }
                    // One editor entry, written after the loop, serves every variant.
                    const auto ui = Term::uri(cdv::lv2::kUiUri);
                    t.add(ui, "rdf:type", Term::curie("ui:X11UI"));
                    t.add(ui, "lv2:binary", Term::uri(library));
                    t.add(ui, "rdfs:seeAlso", Term::uri("ui.ttl"));
                });
}

// A control port's range, default and display properties, from the parameter table.
void describeParameter(TurtleWriter& t, const Term& port, const cdv::ParameterInfo& p)
{
    using Kind = cdv::ParameterKind;
    // The symbol comes from the parameter id; presets and port notifications match ports by this
    // same id.
    t.add(port, "lv2:symbol", Term::string(p.id));
    t.add(port, "lv2:name", Term::string(p.name));
    // Only plain numbers are written as decimals; choices and toggles are cast to integers, which
    // truncates toward zero, e.g. 2.9 becomes 2.
    const auto number = [&](double v)
    { return p.kind == Kind::number ? Term::decimal(v) : Term::integer((long long)v); };
    t.add(port, "lv2:default", number(p.defaultValue));
    t.add(port, "lv2:minimum", number(p.minimum));
    t.add(port, "lv2:maximum", number(p.maximum));
    // Each label is written as a blank node hanging off the port and is closed straight away, so
    // points never nest.
    const auto scalePoint = [&](double value, const std::string& label)
    {
        const Term point = t.open(port, "lv2:scalePoint");
        t.add(point, "rdfs:label", Term::string(label));
        t.add(point, "rdf:value", number(value));
        t.close(point);
    };
    switch (p.kind)
    {
    // Choice ports are integer enumerations with values 0 to maximum.
    case Kind::choice:
        t.add(port, "lv2:portProperty",
              {Term::curie("lv2:integer"), Term::curie("lv2:enumeration")});
        // One labelled point per value, so kPresetNames needs at least maximum + 1 entries; with a
        // maximum of 11 there are 12 points, labelled kPresetNames[0] to kPresetNames[11].
        for (int i = 0; i <= int(p.maximum); ++i)
            scalePoint(i, cdv::kPresetNames[static_cast<size_t>(i)]);
        break;
    case Kind::toggle:
        // Named states as well, so that hosts can show and read "Off" and "On".
        t.add(port, "lv2:portProperty",
              {Term::curie("lv2:toggled"), Term::curie("lv2:integer"),
               Term::curie("lv2:enumeration")});
        scalePoint(0, cdv::text::switchText(false));
        scalePoint(1, cdv::text::switchText(true));
        break;
    // Plain numbers get a step count, a unit or labels, according to how the value is shown as
    // text.
    case Kind::number:
        // The count includes both ends, and the extra 0.5 rounds before the cast cuts: minimum 0,
        // maximum 100, step 1 gives 100 + 1.5 = 101.5, written as 101.
        t.add(port, "pprop:rangeSteps",
              Term::integer((long long)((p.maximum - p.minimum) / p.step + 1.5f)));
        switch (p.text)
        {
        case cdv::ValueText::percent:
            t.add(port, "units:unit", Term::curie("units:pc"));
            break;
        case cdv::ValueText::decibel:
            t.add(port, "units:unit", Term::curie("units:db"));
            break;
        // No unit here; instead the low end, the default and the high end each get a named point
        // from the same text the plug-in shows.
        case cdv::ValueText::biteSoft:
            for (const float value : {p.minimum, p.defaultValue, p.maximum})
                scalePoint(value, cdv::text::biteSoftText(value));
            break;
        case cdv::ValueText::standard:
            break;
        }
        break;
    }
}

// Writes one plug-in's description: identity, features, then each port in the order audio, events,
// latency, host switches, parameters, with indices taken from the variant's PortMap.
void writePlugin(const Variant& v)
{
    writeTurtle(
        descriptionFile(v),
        [&](TurtleWriter& t)
        {
            const auto plugin = Term::uri(v.uri);
            // The port map gives every index, so the numbers written here match the layout the
            // plug-in uses for this channel count.
            const cdv::lv2::PortMap ports{v.channels};
            // A class below lv2:Plugin, or hosts file it as a bare "Plugin" beside the effects;
            // the voicing EQ is what the twelve voicings are about.
            t.add(plugin, "rdf:type", {Term::curie("lv2:Plugin"), Term::curie("lv2:EQPlugin")});
            t.add(plugin, "doap:name", Term::string(v.name));
            t.add(plugin, "rdfs:comment",
                  Term::string("Polishes a clean guitar: noise and hum clean-up, voicing EQ, "
                               "modulation, bite, leveling, exciter and width, room reverb and "
                               "tempo-locked tape delay."));
            const Term maker = t.open(plugin, "doap:maintainer");
            t.add(maker, "rdf:type", Term::curie("foaf:Organization"));
            t.add(maker, "foaf:name", Term::string("Brambleforge"));
            t.close(maker);
            t.add(plugin, "lv2:minorVersion", Term::integer(CINDERVALE_VERSION_MINOR));
            t.add(plugin, "lv2:microVersion", Term::integer(CINDERVALE_VERSION_PATCH));
            t.add(plugin, "lv2:requiredFeature", Term::curie("urid:map"));
            t.add(plugin, "lv2:optionalFeature",
                  {Term::curie("lv2:hardRTCapable"), Term::curie("opts:options"),
                   Term::curie("bufs:boundedBlockLength")});
            t.add(plugin, "lv2:extensionData",
                  {Term::curie("state:interface"), Term::curie("opts:interface")});
            t.add(plugin, "opts:supportedOption",
                  {Term::curie("bufs:maxBlockLength"), Term::curie("bufs:nominalBlockLength")});
            t.add(plugin, "ui:ui", Term::uri(cdv::lv2::kUiUri));

            // A single channel is marked as centre; with two, channel 0 is left and any other is
            // right.
            const auto channelDesignation = [&](int ch)
            {
                if (v.channels == 1)
                    return Term::curie("pg:center");
                return Term::curie(ch == 0 ? "pg:left" : "pg:right");
            };
            // Opens a port with its type, index, symbol and name and returns it still open, so the
            // caller must add its own properties and then close it.
            const auto basicPort =
                [&](uint32_t index, std::vector<Term> types, const char* symbol, const char* name)
            {
                const Term port = t.open(plugin, "lv2:port");
                t.add(port, "rdf:type", types);
                t.add(port, "lv2:index", Term::integer(index));
                t.add(port, "lv2:symbol", Term::string(symbol));
                t.add(port, "lv2:name", Term::string(name));
                return port;
            };
            // All inputs come first, then all outputs; stereo gives audio_in_1, audio_in_2,
            // audio_out_1, audio_out_2, and mono only the "_1" ports.
            for (int out = 0; out < 2; ++out)
                for (int ch = 0; ch < v.channels; ++ch)
                {
                    const std::string n = std::to_string(ch + 1);
                    const std::string symbol = (out ? "audio_out_" : "audio_in_") + n;
                    const std::string name = (out ? "Audio Out " : "Audio In ") + n;
                    const Term port =
                        basicPort(out ? ports.audioOut(ch) : ports.audioIn(ch),
                                  {Term::curie(out ? "lv2:OutputPort" : "lv2:InputPort"),
                                   Term::curie("lv2:AudioPort")},
                                  symbol.c_str(), name.c_str());
                    t.add(port, "lv2:designation", channelDesignation(ch));
                    t.close(port);
                }

            // The event input takes atom sequences, including host time positions, as the
            // plug-in's control input.
            Term port =
                basicPort(ports.events(),
                          {Term::curie("lv2:InputPort"), Term::curie("atom:AtomPort")}, "in", "In");
            t.add(port, "atom:bufferType", Term::curie("atom:Sequence"));
            t.add(port, "atom:supports", Term::curie("time:Position"));
            t.add(port, "lv2:designation", Term::curie("lv2:control"));
            // Asks the host for event buffers of at least kEventBufferBytes on both atom ports.
            t.add(port, "rsz:minimumSize", Term::integer(cdv::lv2::kEventBufferBytes));
            t.close(port);

            port = basicPort(ports.notify(),
                             {Term::curie("lv2:OutputPort"), Term::curie("atom:AtomPort")}, "out",
                             "Out");
            t.add(port, "atom:bufferType", Term::curie("atom:Sequence"));
            t.add(port, "lv2:designation", Term::curie("lv2:control"));
            t.add(port, "rsz:minimumSize", Term::integer(cdv::lv2::kEventBufferBytes));
            t.close(port);

            // The latency port is an output the plug-in reports in frames; it is optional to
            // connect and kept off generic editors.
            port = basicPort(ports.latency(),
                             {Term::curie("lv2:OutputPort"), Term::curie("lv2:ControlPort")},
                             "latency", "Latency");
            t.add(port, "lv2:designation", Term::curie("lv2:latency"));
            t.add(port, "lv2:portProperty",
                  {Term::curie("lv2:reportsLatency"), Term::curie("lv2:integer"),
                   Term::curie("lv2:connectionOptional"), Term::curie("pprop:notOnGUI")});
            t.add(port, "units:unit", Term::curie("units:frame"));
            t.close(port);

            // Host switch ports: toggles from 0 to 1 that the host drives through their
            // designation, optional and hidden from generic editors.
            const auto hostSwitch = [&](uint32_t index, const char* symbol, const char* name,
                                        const char* designation, int defaultValue)
            {
                const Term p =
                    basicPort(index, {Term::curie("lv2:InputPort"), Term::curie("lv2:ControlPort")},
                              symbol, name);
                t.add(p, "lv2:designation", Term::curie(designation));
                t.add(p, "lv2:default", Term::integer(defaultValue));
                t.add(p, "lv2:minimum", Term::integer(0));
                t.add(p, "lv2:maximum", Term::integer(1));
                t.add(p, "lv2:portProperty",
                      {Term::curie("lv2:toggled"), Term::curie("lv2:connectionOptional"),
                       Term::curie("pprop:notOnGUI")});
                t.close(p);
            };
            // Free-wheeling starts off and Enabled starts on, so the plug-in processes normally
            // unless the host says otherwise.
            hostSwitch(ports.freeWheeling(), "freeWheeling", "Free Wheeling", "lv2:freeWheeling",
                       0);
            hostSwitch(ports.enabled(), "enabled", "Enabled", "lv2:enabled", 1);

            // Every entry of the parameter table becomes an input control port, in table order, at
            // the index the port map gives it.
            for (int i = 0; i < cdv::kNumParameters; ++i)
            {
                port = t.open(plugin, "lv2:port");
                t.add(port, "rdf:type",
                      {Term::curie("lv2:InputPort"), Term::curie("lv2:ControlPort")});
                t.add(port, "lv2:index", Term::integer(ports.parameter(i)));
                describeParameter(t, port, cdv::kParameterTable[i]);
                t.close(port);
            }
        });
}

// Describes the editor: its required and optional features and the port updates it wants from the
// host.
void writeUi()
{
    writeTurtle(
        "ui.ttl",
        [&](TurtleWriter& t)
        {
            const auto ui = Term::uri(cdv::lv2::kUiUri);
            t.add(ui, "lv2:requiredFeature",
                  {Term::curie("ui:idleInterface"), Term::curie("ui:parent"),
                   Term::uri(kInstanceAccess)});
            t.add(ui, "lv2:optionalFeature", {Term::curie("ui:resize"), Term::curie("ui:touch")});
            t.add(ui, "lv2:extensionData",
                  {Term::curie("ui:idleInterface"), Term::curie("ui:resize")});
            // The editor follows every parameter's port as the host shows it.
            for (const auto& v : cdv::lv2::kVariants)
                for (int i = 0; i < cdv::kNumParameters; ++i)
                {
                    // One notification per variant and parameter, so the entry count is the number
                    // of variants times kNumParameters.
                    const Term note = t.open(ui, "ui:portNotification");
                    t.add(note, "ui:plugin", Term::uri(v.uri));
                    t.add(note, "lv2:symbol", Term::string(cdv::kParameterTable[i].id));
                    t.add(note, "ui:protocol", Term::curie("ui:floatProtocol"));
                    t.close(note);
                }
        });
}

// Each voicing as the AUTO-TARGET button would set it up: the voicing, its recommended
// clean-up amount, everything else at its default.
void writePresets()
{
    writeTurtle("presets.ttl",
                [&](TurtleWriter& t)
                {
                    for (const auto& v : cdv::lv2::kVariants)
                        for (int voicing = 0; voicing < cdv::kNumPresets; ++voicing)
                        {
                            // Same URI as the manifest entry for this variant and voicing.
                            const auto preset = Term::uri(presetUri(v, voicing));
                            t.add(preset, "rdf:type", Term::curie("pset:Preset"));
                            t.add(preset, "lv2:appliesTo", Term::uri(v.uri));
                            t.add(preset, "rdfs:label", Term::string(cdv::voicingLabel(voicing)));
                            for (const auto& p : cdv::kParameterTable)
                            {
                                // The value comes from the factory preset table for this voicing;
                                // every parameter is listed, so loading a preset sets all ports.
                                const float value = cdv::factoryPresetValue(p, voicing);
                                const Term port = t.open(preset, "lv2:port");
                                t.add(port, "lv2:symbol", Term::string(p.id));
                                // Written as a decimal for every kind, choice and toggle ports
                                // included.
                                t.add(port, "pset:value", Term::decimal(value));
                                t.close(port);
                            }
                        }
                });
}
} // namespace

// Takes the bundle folder and the library file name, then writes the manifest, each variant's
// description, the editor file and the presets, in that order.
int main(int argc, char** argv)
{
    if (argc != 3)
        fail("usage: lv2_bundle_metadata <bundle folder> <library file name>");
    bundle = argv[1];
    // The metadata may be written before the library is linked into the bundle.
    std::error_code error;
    // Errors go into the error code and are not checked here; if the folder still cannot be used,
    // the first fopen fails and reports the path.
    std::filesystem::create_directories(bundle, error);
    // The library name is written as a relative URI, so it must be the file's name inside the
    // bundle, not a path elsewhere.
    writeManifest(argv[2]);
    for (const auto& v : cdv::lv2::kVariants)
        writePlugin(v);
    writeUi();
    writePresets();
    return 0;
}
