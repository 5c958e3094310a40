// Completes the LV2 bundle's metadata after the framework's helper has written it.
//
// The plug-in's LV2 entry points are an adapter over the framework's wrapper (see
// src/formats/Lv2Adapter.cpp); this describes what the adapter adds, and mends what the
// wrapper writes wrongly:
// - Scale points. The wrapper (7.0.5) writes each scale point's rdf:value as a 0..1 fraction
//   while it declares the parameter's lv2:minimum and lv2:maximum in plain units, and the
//   plug-in receives plain values; a host would then name nearly every voicing of the 12-item
//   "Preset" choice "Aggressive Funk / Tight Rhythm". The i-th of n points becomes
//   minimum + i * (maximum - minimum) / (n - 1).
// - Parameters as control ports. Each parameter becomes a control input port appended after
//   the wrapper's ports (symbol: the parameter ID; name, range, default and points as its
//   parameter description), and the patch:writable / patch:readable lists go, so a host shows
//   each parameter once, as a port it keeps a value for.
// - The mono plug-in. A copy of the plug-in description under the URI <plugin>:mono, with one
//   audio input and one output, its ports numbered as the mono instance numbers them.
// - The options interface, which the adapter offers so that a host can tell it of a new
//   nominal block length (and so flush it, as before an offline render).
// - The nameless program. The wrapper lists the plug-in's single, nameless program as a
//   factory preset; hosts show it as an empty menu entry that does nothing, so it goes.
// Running it again on its own output changes nothing; anything unexpected fails the build.
//
// Usage: lv2_bundle_metadata <bundle folder>
#include "formats/Lv2Layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string formatNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Rewrites one parameter statement (from its subject line to the closing " ."). Returns false
// when the statement has a shape this tool does not know.
bool fixStatement(std::string& statement, const std::string& subject)
{
    static const std::regex minimumRe(R"(lv2:minimum ([-+0-9.eE]+))");
    static const std::regex maximumRe(R"(lv2:maximum ([-+0-9.eE]+))");
    static const std::regex valueRe(R"(rdf:value ([-+0-9.eE]+))");

    std::smatch m;
    if (!std::regex_search(statement, m, minimumRe))
        return false;
    const double minimum = std::stod(m[1]);
    if (!std::regex_search(statement, m, maximumRe))
        return false;
    const double maximum = std::stod(m[1]);

    std::vector<std::pair<size_t, size_t>> spans; // position and length of each number
    std::vector<double> values;
    for (auto it = std::sregex_iterator(statement.begin(), statement.end(), valueRe);
         it != std::sregex_iterator(); ++it)
    {
        spans.emplace_back(static_cast<size_t>(it->position(1)),
                           static_cast<size_t>(it->length(1)));
        values.push_back(std::stod((*it)[1]));
    }
    const size_t n = values.size();
    if (n < 2 || (minimum == 0.0 && maximum == 1.0))
        return true;

    bool fractions = true;
    bool plain = true;
    for (size_t i = 0; i < n; ++i)
    {
        const double step = static_cast<double>(i) / static_cast<double>(n - 1);
        fractions = fractions && std::fabs(values[i] - step) < 1e-4;
        plain = plain && std::fabs(values[i] - (minimum + step * (maximum - minimum))) < 1e-4;
    }
    if (plain)
        return true; // already on the parameter's range
    if (!fractions)
    {
        std::cerr << "lv2_bundle_metadata: " << subject
                  << ": scale points are neither 0..1 fractions nor plain values\n";
        return false;
    }
    for (size_t i = n; i-- > 0;) // from the back, so earlier positions stay valid
    {
        const double step = static_cast<double>(i) / static_cast<double>(n - 1);
        statement.replace(spans[i].first, spans[i].second,
                          formatNumber(minimum + step * (maximum - minimum)));
    }
    return true;
}

const std::string kPluginUri = cdv::lv2::kStereoUri;
const std::string kMonoUri = cdv::lv2::kMonoUri;

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "lv2_bundle_metadata: " << what << "\n";
    std::exit(1);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        fail("cannot read " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out)
        fail("cannot write " + path);
}

// The file as the wrapper writes it: statements separated by blank lines.
std::vector<std::string> statements(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size();)
    {
        size_t end = text.find("\n\n", pos);
        end = end == std::string::npos ? text.size() : end + 2;
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// The lines of a parameter description to copy into its port: everything but its subject,
// type and group, with the statement's closing " ." turned into " ;".
struct Parameter
{
    std::string id;
    std::vector<std::string> lines;
};

Parameter parameterFrom(const std::string& statement)
{
    Parameter p;
    p.id = statement.substr(5, statement.find('\n') - 5);
    std::string body = statement.substr(statement.find('\n') + 1);
    const size_t close = body.rfind(" .");
    if (close == std::string::npos)
        fail("parameter " + p.id + " has no closing full stop");
    body = body.substr(0, close) + " ;\n";
    // Split at the statement's top-level " ;\n" separators, keeping bracketed scale points whole.
    int depth = 0;
    std::string current;
    for (size_t i = 0; i < body.size(); ++i)
    {
        const char c = body[i];
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        current += c;
        if (depth == 0 && c == '\n' && current.size() >= 3 &&
            current.compare(current.size() - 3, 3, " ;\n") == 0)
        {
            std::string trimmed = current.substr(current.find_first_not_of("\t "));
            // The wrapper ends some values with a stray tab before the separator.
            const size_t stray = trimmed.find("\t ;\n");
            if (stray != std::string::npos && stray + 4 == trimmed.size())
                trimmed.erase(stray, 1);
            if (!startsWith(trimmed, "a lv2:Parameter") && !startsWith(trimmed, "pg:group") &&
                !startsWith(trimmed, "rdfs:range"))
                p.lines.push_back(trimmed);
            current.clear();
        }
    }
    return p;
}

std::string symbolFor(const std::string& id)
{
    for (const char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            fail("parameter ID " + id + " is no LV2 symbol");
    return id;
}

std::string controlPort(const Parameter& p, int index)
{
    std::string port = "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " +
                       std::to_string(index) + " ;\n\t\tlv2:symbol \"" + symbolFor(p.id) + "\" ;\n";
    for (const auto& line : p.lines)
    {
        // rdfs:label names a port as lv2:name; the rest (range, default, points) carries over.
        std::string l = startsWith(line, "rdfs:label") ? "lv2:name" + line.substr(10) : line;
        std::string indented;
        for (size_t i = 0; i < l.size(); ++i)
        {
            indented += l[i];
            if (l[i] == '\n' && i + 1 < l.size())
                indented += "\t";
        }
        port += "\t\t" + indented;
    }
    return port;
}

// The plug-in statement rewritten: no property lists, the parameter ports appended, and for
// the mono plug-in its own URI and only the first audio input and output.
std::string pluginStatement(const std::string& original, const std::vector<Parameter>& parameters,
                            bool mono)
{
    std::string s = original;
    for (const char* list : {"\tpatch:writable", "\tpatch:readable"})
    {
        const size_t from = s.find(list);
        if (from == std::string::npos)
            continue;
        const size_t to = s.find(" ;\n", from);
        s.erase(from, to + 3 - from);
    }

    const std::string open = "\tlv2:port [\n";
    const std::string close = "\t] ;\n\topts:supportedOption";
    const size_t begin = s.find(open);
    const size_t end = s.find(close);
    if (begin == std::string::npos || end == std::string::npos)
        fail("the plug-in statement has no port list of the known shape");
    const std::string list = s.substr(begin + open.size(), end - begin - open.size());

    std::vector<std::string> ports;
    const std::string separator = "\t] , [\n";
    for (size_t pos = 0;;)
    {
        const size_t next = list.find(separator, pos);
        ports.push_back(
            list.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos)
            break;
        pos = next + separator.size();
    }

    static const std::regex indexRe(R"(lv2:index [0-9]+ ;)");
    static const std::regex designationRe("\t\tlv2:designation <[^>]*> ;\n");
    std::vector<std::string> kept;
    int audio = 0;
    for (auto& port : ports)
    {
        const bool isAudio = port.find("lv2:AudioPort") != std::string::npos;
        audio += isAudio ? 1 : 0;
        if (port.find("lv2:symbol \"audio_in_2\"") != std::string::npos ||
            port.find("lv2:symbol \"audio_out_2\"") != std::string::npos)
        {
            if (mono)
                continue;
        }
        // A mono port is neither side of a pair.
        if (mono && isAudio)
            port = std::regex_replace(port, designationRe, "");
        kept.push_back(port);
    }
    if (audio != 4 || kept.size() != cdv::lv2::firstParameterPort(mono ? 1 : 2))
        fail("the plug-in statement has not the known stereo ports");

    std::string rebuilt;
    for (size_t i = 0; i < kept.size(); ++i)
        rebuilt += (i == 0 ? "" : separator) +
                   std::regex_replace(kept[i], indexRe, "lv2:index " + std::to_string(i) + " ;");
    for (size_t i = 0; i < parameters.size(); ++i)
        rebuilt += separator + controlPort(parameters[i], int(kept.size() + i));
    s = s.substr(0, begin + open.size()) + rebuilt + s.substr(end);

    // The options interface: the plug-in takes the host's nominal block length, and flushes
    // when it changes.
    const std::string extensions = "\tlv2:extensionData\n\t\tstate:interface ;\n";
    const std::string options = "\topts:supportedOption\n\t\tbufs:maxBlockLength .";
    if (s.find(extensions) == std::string::npos || s.find(options) == std::string::npos)
        fail("the plug-in statement has not the known extension data and options");
    s.replace(s.find(extensions), extensions.size(),
              "\tlv2:extensionData\n\t\tstate:interface ,\n\t\topts:interface ;\n");
    s.replace(s.find(options), options.size(),
              "\topts:supportedOption\n\t\tbufs:maxBlockLength ,\n\t\tbufs:nominalBlockLength .");

    if (mono)
    {
        const std::string subject = "<" + kPluginUri + ">\n";
        if (!startsWith(s, subject))
            fail("the plug-in statement does not start with its URI");
        s = "<" + kMonoUri + ">\n" + s.substr(subject.size());
        const std::string name = "\tdoap:name \"";
        const size_t at = s.find(name);
        if (at != std::string::npos)
            s.insert(s.find('"', at + name.size()), " Mono");
    }
    return s;
}

// dsp.ttl: fixed scale points, the stereo plug-in with parameter ports, and the mono one.
void rewriteDsp(const std::string& path)
{
    const std::string text = readFile(path);
    if (text.find("<" + kMonoUri + ">") != std::string::npos)
        return; // already rewritten

    std::vector<std::string> parts = statements(text);
    std::vector<Parameter> parameters;
    for (auto& statement : parts)
        if (startsWith(statement, "plug:") &&
            statement.find("a lv2:Parameter") != std::string::npos)
        {
            if (statement.find("lv2:scalePoint") != std::string::npos &&
                !fixStatement(statement, statement.substr(0, statement.find('\n'))))
                std::exit(1);
            parameters.push_back(parameterFrom(statement));
        }
    if (parameters.empty())
        fail("no parameter descriptions in " + path);

    std::string out;
    bool found = false;
    for (const auto& statement : parts)
    {
        if (startsWith(statement, "<" + kPluginUri + ">\n"))
        {
            found = true;
            const std::string body = statement.substr(0, statement.find_last_not_of('\n') + 1);
            out += pluginStatement(body, parameters, false) + "\n\n" +
                   pluginStatement(body, parameters, true) + "\n";
            out += statement.substr(body.size());
        }
        else
            out += statement;
    }
    if (!found)
        fail("no plug-in statement in " + path);
    writeFile(path, out);
}

// manifest.ttl: the mono plug-in beside the stereo one, and no nameless preset.
void rewriteManifest(const std::string& path)
{
    const std::string text = readFile(path);
    std::string out;
    std::string stereo;
    for (const auto& statement : statements(text))
    {
        if (statement.find("a pset:Preset") != std::string::npos &&
            statement.find("rdfs:label \"\"") != std::string::npos)
            continue;
        if (startsWith(statement, "<" + kPluginUri + ">\n"))
            stereo = statement;
        out += statement;
    }
    if (stereo.empty())
        fail("no plug-in in " + path);
    if (text.find("<" + kMonoUri + ">") == std::string::npos)
    {
        std::string mono = "<" + kMonoUri + ">\n" + stereo.substr(kPluginUri.size() + 3);
        if (mono.back() != '\n')
            mono += "\n";
        out += (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0 ? "" : "\n") + mono;
    }
    if (out != text)
        writeFile(path, out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: lv2_bundle_metadata <bundle folder>\n";
        return 2;
    }
    const std::string bundle = argv[1];
    rewriteDsp(bundle + "/dsp.ttl");
    rewriteManifest(bundle + "/manifest.ttl");
    return 0;
}
