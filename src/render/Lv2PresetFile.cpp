/*
 * Reads an LV2 preset, given as one Turtle file or as a bundle folder, into SavedSettings.
 * readTurtle parses each file with serd, whose callbacks share a Reading that expands prefixes and
 * collects every statement into one flat Graph. readLv2Preset then finds the single preset whose
 * appliesTo names one of the plug-in's URIs. It returns that preset's saved state blob when there
 * is one, and otherwise the values of its ports that match parameter ids. Every failure exits with
 * exitInputUnreadable.
 */
#include "Lv2PresetFile.h"
#include "NumberText.h"

#include "engine/ParameterTable.h"
#include "formats/Lv2Layout.h"

#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <serd/serd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace cdvrender
{
namespace
{
// These are full URIs because nodeText expands every prefixed name before a statement is stored,
// so lookups compare against expanded text.
constexpr const char* kRdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr const char* kSeeAlso = "http://www.w3.org/2000/01/rdf-schema#seeAlso";

struct Statement
{
    std::string subject, predicate, object;
};

// The statements of the files read, with URIs in full and blank nodes kept apart per file.
struct Graph
{
    std::vector<Statement> statements;

    // Linear scans over all statements: objects keeps duplicates in file order, while subjects
    // below drops repeats and keeps the order in which they were first seen.
    std::vector<std::string> objects(const std::string& subject, const std::string& predicate) const
    {
        std::vector<std::string> found;
        for (const auto& s : statements)
            if (s.subject == subject && s.predicate == predicate)
                found.push_back(s.object);
        return found;
    }

    std::vector<std::string> subjects(const std::string& predicate, const std::string& object) const
    {
        std::vector<std::string> found;
        for (const auto& s : statements)
            if (s.predicate == predicate && s.object == object &&
                std::find(found.begin(), found.end(), s.subject) == found.end())
                found.push_back(s.subject);
        return found;
    }
};

// The handle passed to every serd callback. env is the environment the reader expands against,
// updated as @base and @prefix lines arrive.
struct Reading
{
    Graph& graph;
    SerdEnv* env;
    std::string error; // the first syntax error, with its line
};

std::string nodeText(const SerdEnv* env, const SerdNode* node)
{
    if (node == nullptr || node->buf == nullptr)
        return {};
    const std::string text(reinterpret_cast<const char*>(node->buf), node->n_bytes);
    switch (node->type)
    {
    case SERD_BLANK:
        return "_:" + text;
    case SERD_URI:
    case SERD_CURIE:
    {
        SerdNode full = serd_env_expand_node(env, node);
        // An expansion that yields nothing, such as a prefix never declared, falls back to the
        // text as written.
        std::string expanded =
            full.buf != nullptr ? std::string(reinterpret_cast<const char*>(full.buf), full.n_bytes)
                                : text;
        serd_node_free(&full);
        return expanded;
    }
    default:
        return text;
    }
}

SerdStatus onBase(void* handle, const SerdNode* uri)
{
    return serd_env_set_base_uri(static_cast<Reading*>(handle)->env, uri);
}

SerdStatus onPrefix(void* handle, const SerdNode* name, const SerdNode* uri)
{
    return serd_env_set_prefix(static_cast<Reading*>(handle)->env, name, uri);
}

SerdStatus onStatement(void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
                       const SerdNode* predicate, const SerdNode* object, const SerdNode*,
                       const SerdNode*)
{
    auto& reading = *static_cast<Reading*>(handle);
    reading.graph.statements.push_back({nodeText(reading.env, subject),
                                        nodeText(reading.env, predicate),
                                        nodeText(reading.env, object)});
    return SERD_SUCCESS;
}

// Keeps only the first error; later ones are not recorded. The message is formatted from a copy of
// serd's argument list into a 512-byte buffer, so a longer message is cut short.
SerdStatus onError(void* handle, const SerdError* error)
{
    auto& reading = *static_cast<Reading*>(handle);
    if (!reading.error.empty())
        return SERD_SUCCESS;
    char text[512];
    va_list args;
    va_copy(args, *error->args);
    std::vsnprintf(text, sizeof text, error->fmt, args);
    va_end(args);
    std::string message = juce::String(text).trim().toStdString();
    reading.error = "line " + std::to_string(error->line) + ": " + message;
    return SERD_SUCCESS;
}

// Reads one Turtle file into the graph; blank nodes get the file's own prefix.
MaybeFailure readTurtle(const juce::File& file, int fileIndex, Graph& graph)
{
    const std::string path = file.getFullPathName().toStdString();
    if (!file.existsAsFile())
        return Failure{exitInputUnreadable, path + ": no such file"};
    // The file's own URI is the base, so relative URIs in it resolve next to the file.
    SerdNode base = serd_node_new_file_uri(reinterpret_cast<const uint8_t*>(path.c_str()), nullptr,
                                           nullptr, true);
    SerdEnv* env = serd_env_new(&base);
    Reading reading{graph, env, {}};
    SerdReader* reader =
        serd_reader_new(SERD_TURTLE, &reading, nullptr, onBase, onPrefix, onStatement, nullptr);
    serd_reader_set_strict(reader, true);
    serd_reader_set_error_sink(reader, onError, &reading);
    // Blank node labels get a per-file prefix, f0_ for the first file and f1_ for the next, so
    // _:b1 in two files stays two nodes.
    const std::string blankPrefix = "f" + std::to_string(fileIndex) + "_";
    serd_reader_add_blank_prefix(reader, reinterpret_cast<const uint8_t*>(blankPrefix.c_str()));
    const SerdStatus status =
        serd_reader_read_file(reader, reinterpret_cast<const uint8_t*>(path.c_str()));
    serd_reader_free(reader);
    serd_env_free(env);
    serd_node_free(&base);
    // Either a failed read or a recorded syntax error refuses the file. The recorded error, with
    // its line, is preferred in the message.
    if (status != SERD_SUCCESS || !reading.error.empty())
        return Failure{exitInputUnreadable,
                       path + ": not readable as Turtle (" +
                           (reading.error.empty() ? std::string("cannot read it") : reading.error) +
                           ")"};
    return std::nullopt;
}

bool isOurs(const std::string& uri)
{
    for (const auto& variant : cdv::lv2::kVariants)
        if (uri == variant.uri)
            return true;
    return false;
}

// Turns a file URI into a local path, or gives an empty string when serd cannot parse a path from
// it.
std::string fileOfUri(const std::string& uri)
{
    uint8_t* path = serd_file_uri_parse(reinterpret_cast<const uint8_t*>(uri.c_str()), nullptr);
    if (path == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(path));
    serd_free(path);
    return text;
}
} // namespace

std::variant<SavedSettings, Failure> readLv2Preset(const juce::File& fileOrBundle)
{
    const std::string where = fileOrBundle.getFullPathName().toStdString();
    const auto refuse = [&](const std::string& why) -> Failure {
        return {exitInputUnreadable, where + ": " + why};
    };

    Graph graph;
    // For a bundle, the manifest is read first as file 0. Then each distinct file named by a
    // preset's seeAlso is read once, in sorted path order, numbered from 1.
    if (fileOrBundle.isDirectory())
    {
        // A bundle: its manifest names the presets and the files that describe them.
        const auto manifest = fileOrBundle.getChildFile("manifest.ttl");
        if (!manifest.existsAsFile())
            return refuse("a folder without manifest.ttl is not an LV2 bundle");
        if (auto failure = readTurtle(manifest, 0, graph))
            return *failure;
        std::set<std::string> files;
        for (const auto& preset : graph.subjects(kRdfType, LV2_PRESETS__Preset))
            for (const auto& also : graph.objects(preset, kSeeAlso))
                files.insert(fileOfUri(also));
        int index = 1;
        for (const auto& path : files)
            if (auto failure =
                    readTurtle(juce::File(juce::String::fromUTF8(path.c_str())), index++, graph))
                return *failure;
    }
    else if (auto failure = readTurtle(fileOrBundle, 0, graph))
        return *failure;

    // The presets it describes, and which plug-in each is for.
    std::vector<std::string> ours;
    std::set<std::string> others;
    for (const auto& preset : graph.subjects(kRdfType, LV2_PRESETS__Preset))
    {
        const auto plugins = graph.objects(preset, LV2_CORE__appliesTo);
        // A preset counts as ours when any of its appliesTo targets is one of our variants. The
        // other presets' targets are kept only to name one of them in the refusal.
        const bool forUs = std::any_of(plugins.begin(), plugins.end(), isOurs);
        if (forUs)
            ours.push_back(preset);
        else
            others.insert(plugins.begin(), plugins.end());
    }
    if (ours.empty())
    {
        if (!others.empty())
            return refuse("an LV2 preset of " + *others.begin() + ", not of Cindervale (" +
                          cdv::lv2::kStereoUri + ")");
        return refuse("holds no LV2 preset (nothing of type pset:Preset that applies to " +
                      std::string(cdv::lv2::kStereoUri) + ")");
    }
    // More than one matching preset is refused rather than guessed, so a bundle holding several
    // must be narrowed to one file.
    if (ours.size() > 1)
        return refuse("holds " + std::to_string(ours.size()) +
                      " presets of Cindervale; give the .ttl file of the one to render");
    const std::string& preset = ours.front();

    SavedSettings settings;
    settings.kind = "an LV2 preset";
    // The saved state, as the plug-in stored it: its settings whole.
    for (const auto& state : graph.objects(preset, LV2_STATE__state))
        for (const auto& text : graph.objects(state, cdv::lv2::kStateKey))
        {
            if (!settings.blob.fromBase64Encoding(juce::String::fromUTF8(text.c_str())) ||
                settings.blob.getSize() == 0)
                return refuse("a damaged LV2 preset: its saved state is not base64 text");
            return settings;
        }

    // Else the port values, as a host writes a preset without the plug-in's state.
    for (const auto& port : graph.objects(preset, LV2_CORE__port))
    {
        const auto symbols = graph.objects(port, LV2_CORE__symbol);
        const auto values = graph.objects(port, LV2_PRESETS__value);
        // Each port needs exactly one symbol and one value; a port missing either, or holding two,
        // refuses the whole preset.
        if (symbols.size() != 1 || values.size() != 1)
            return refuse("a damaged LV2 preset: a port without one symbol and one value");
        const auto value = readNumber(values.front());
        if (!value)
            return refuse("a damaged LV2 preset: port " + symbols.front() + " has the value \"" +
                          values.front() + "\", not a number");
        // Ports whose symbol is not a parameter id are skipped without complaint.
        const bool isParameter =
            std::any_of(std::begin(cdv::kParameterTable), std::end(cdv::kParameterTable),
                        [&](const cdv::ParameterInfo& p) { return symbols.front() == p.id; });
        if (isParameter)
            settings.values.emplace_back(symbols.front(), static_cast<float>(*value));
    }
    // Refused only when no state was found and no port named a parameter.
    if (settings.values.empty())
        return refuse("the LV2 preset holds neither Cindervale's state nor a value of its "
                      "parameters");
    return settings;
}

} // namespace cdvrender
