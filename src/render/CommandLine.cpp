/*
 * Reads the command line with CLI11 and checks it. declareOptions registers every option into an
 * Arguments record; parseCommandLine parses, copies into RenderOptions only the optional values
 * that were given, then picks one mode by checks in a fixed order: help, version, list, the
 * demo/compare/batch exclusivity, and finally a single render. Every refusal is a usage failure
 * that points to --help. usageText builds the same parser only to print its help. checkNamePattern
 * is shared by the --name validator and any other caller.
 */
#include "CommandLine.h"
#include "NumberText.h"

#include "engine/ParameterTable.h"
#include "engine/Tempo.h"
#include "engine/Voicings.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace cdvrender
{
namespace
{

// Every command-line refusal carries exitUsage, which the exit-code text lists as 2.
Failure usage(const std::string& message)
{
    return {exitUsage, message + "\n(see cindervale-render --help)"};
}

// The usage lines in the form help2man reads as the man page's synopsis, and what the
// arguments are.
const char* const kUsage =
    R"(Usage: cindervale-render [options] INPUT OUTPUT
  or:  cindervale-render [options] INPUT --plot PLOT.png    (analyse only)
  or:  cindervale-render [options] --save-state FILE        (settings only)
  or:  cindervale-render [options] --compare INPUT DIR      (every voicing)
  or:  cindervale-render [options] INPUT... --out-dir DIR   (a batch)
  or:  cindervale-render --demo DIR                         (built-in demo)
  or:  cindervale-render --list

INPUT is a mono or stereo WAV, AIFF or FLAC file. OUTPUT is a .wav or .flac file at the
input's sample rate.
)";

const char* const kExitCodes =
    R"(Exit codes: 0 done, 1 render or write failed, 2 bad usage or value, 3 input missing or
unreadable, 4 input format not supported, 5 output refused (same as input, or exists
without --force). Every file is written under a temporary name and put in place only
when complete, so no partial file is ever left; a single render writes nothing when the
exit code is not 0, and a batch writes every input that did not fail.)";

// The help as the framework's formatter lays it out, under our usage lines.
class HelpFormatter : public CLI::Formatter
{
public:
    // 22 columns is also the indent parameterIdLines assumes when it wraps the --set ID list.
    HelpFormatter() { column_width(22); }

    // Ignores the usage line CLI11 would generate and prints the fixed synopsis, which lists the
    // modes that its option table cannot express.
    std::string make_usage(const CLI::App*, std::string) const override
    {
        return std::string("\n") + kUsage + "\n";
    }

    // One blank line between groups, as between the paragraphs above them.
    std::string make_group(std::string group, bool positional,
                           std::vector<const CLI::Option*> options) const override
    {
        std::string text = group + ":\n";
        for (const auto* option : options)
            text += make_option(option, positional);
        return text;
    }
};

// A validator from a check that returns what is wrong, or nothing.
CLI::Validator checked(std::function<std::string(const std::string&)> check)
{
    // In CLI11 an empty returned string means the value is accepted. The empty description keeps
    // the validator out of the help text.
    return CLI::Validator([check](std::string& value) { return check(value); }, "");
}

// What the options are read into, before the checks across options.
struct Arguments
{
    // Values that have a defined absence in RenderOptions are first read into the fields below.
    // parseCommandLine copies them over only when the option was given, so an option left out
    // stays unset rather than taking these defaults.
    RenderOptions options;
    std::vector<std::string> files;
    std::vector<std::string> settings;
    std::string preset;
    double bpm = 0.0;
    // Left at "auto", tailSeconds stays unset.
    std::string tail = "auto";
    int channels = 2;
    int jobs = 1;
    bool list = false;
    bool compare = false;
    bool version = false;
};

// The parameter IDs for the --set description, wrapped within the help's 80 columns.
std::string parameterIdLines()
{
    // The line limit counts this indent, the text so far, a space and the next ID. For example, 22
    // + 50 + 1 + 10 = 83 is over 80, so that ID starts a new line.
    const std::string indent(22, ' ');
    std::string text;
    std::string line = "IDs:";
    for (const auto& info : cdv::kParameterTable)
    {
        if (indent.size() + line.size() + 1 + std::strlen(info.id) > 80)
        {
            text += line + "\n";
            line = info.id;
        }
        else
            line += std::string(" ") + info.id;
    }
    // The closing note is appended without a width check.
    return text + line + " (see --list)";
}

// Every option: its group in the help, its value's name, what it says, the check of its
// value and where the value goes. Options given twice take the last value (--set adds one
// setting each time).
void declareOptions(CLI::App& app, Arguments& a)
{
    // Ties the "0-11" and "all twelve" help texts to the preset count, so a change in voicings
    // fails the build until the help is updated.
    static_assert(cdv::kNumPresets == 12, "update the voicing indices in the help");
    // The default tempo is printed through an int cast, so it must be whole for the help to show
    // it exactly.
    static_assert(cdv::kFallbackBpm == static_cast<int>(cdv::kFallbackBpm), "printed whole");
    auto& o = a.options;
    app.description("cindervale-render: run audio files through the Cindervale plug-in, offline.");
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(kExitCodes);
    // Options given twice keep their last value. The files and --set options below override this
    // with TakeAll.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The empty group keeps the positional files out of the help's option groups; the synopsis
    // describes them instead.
    app.add_option("files", a.files)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group("");
    // Only an empty path is refused, such as --plot "". Whether the path can be written is checked
    // later.
    const auto path = checked([](const std::string& v)
                              { return v.empty() ? std::string("needs a path") : std::string(); });

    const std::string settings =
        "Settings (applied in this order: --state, --preset, each --set, --bypass)";
    app.add_option("--state", o.stateIn,
                   "load the settings a host or the plug-in saved: a state file\n"
                   "(--save-state, the Standalone), a VST3 preset (.vstpreset), an\n"
                   "LV2 preset (.ttl, or its bundle folder)")
        ->type_name("FILE")
        ->check(path)
        ->group(settings);
    app.add_option("--preset", a.preset,
                   "voicing by index 0-11 or by its exact name (the editor's preset\n"
                   "box numbers them 01-12: its 01 is index 0)")
        ->type_name("P")
        ->group(settings);
    app.add_option("--set", a.settings,
                   "set a parameter by number in its own units (--set output=-3) or by\n"
                   "its value text (--set aggression=\"Bite +20\"); may be repeated.\n" +
                       parameterIdLines())
        ->type_name("ID=VALUE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(checked(
            [](const std::string& v)
            {
                const auto eq = v.find('=');
                // Refuses a value without '=' or one that starts with it, such as "=3". "output="
                // passes, with an empty value.
                return eq == std::string::npos || eq == 0
                           ? "wants ID=VALUE, for example --set output=-3; got \"" + v + "\""
                           : std::string();
            }))
        ->group(settings);
    app.add_flag("--bypass", o.bypass, "render with the plug-in bypassed")
        ->disable_flag_override()
        ->group(settings);
    app.add_option("--bpm", a.bpm,
                   "host tempo the delay follows (default " +
                       std::to_string(static_cast<int>(cdv::kFallbackBpm)) + ")")
        ->type_name("BPM")
        ->check(checked(
            [](const std::string& v)
            {
                const auto bpm = readNumber(v);
                // readNumber yields nothing for text that is not a number, so both bad text and a
                // tempo of 0 or below are refused.
                return bpm && *bpm > 0.0
                           ? std::string()
                           : "wants a positive number of beats per minute, got \"" + v + "\"";
            }))
        ->group(settings);

    const std::string rendering = "Rendering";
    app.add_option("--block", o.blockSize, "block size in samples (default 512)")
        ->type_name("N")
        ->check(CLI::Range(1, kMaxBlockSize).description(""))
        ->group(rendering);
    app.add_option("--tail", a.tail,
                   "render past the end of the input: \"auto\" (default) goes on until\n"
                   "the output stays below -90 dBFS for 0.5 s, at most 8 s; or a\n"
                   "fixed number of seconds (0 for none)")
        ->type_name("auto|SEC")
        ->check(checked(
            [](const std::string& v)
            {
                const auto seconds = readNumber(v);
                // "auto", or a number from 0 to 3600 seconds inclusive; 0 means no tail.
                return v == "auto" || (seconds && *seconds >= 0.0 && *seconds <= 3600.0)
                           ? std::string()
                           : "wants \"auto\" or seconds from 0 to 3600, got \"" + v + "\"";
            }))
        ->group(rendering);
    app.add_option("--channels", a.channels,
                   "output channels (default 2; a mono input can render mono with 1)")
        ->type_name("1|2")
        ->check(CLI::IsMember({1, 2}).description(""))
        ->group(rendering);
    app.add_option("--bits", o.bits,
                   "WAV sample format: 24-bit integer (default) or 32-bit float;\n"
                   "FLAC output is always 24-bit")
        ->type_name("24|32")
        ->check(CLI::IsMember({24, 32}).description(""))
        ->group(rendering);

    const std::string other = "Other output";
    app.add_option("--plot", o.plot, "draw input and output levels over time and their spectra")
        ->type_name("FILE.png")
        ->check(path)
        ->group(other);
    app.add_option("--save-state", o.stateOut, "write the plug-in state used for this render")
        ->type_name("FILE")
        ->check(path)
        ->group(other);
    app.add_flag("--force", o.force, "replace existing output files")
        ->disable_flag_override()
        ->group(other);
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors")
        ->disable_flag_override()
        ->group(other);
    app.add_option("--demo", o.demoDir,
                   "render a built-in guitar phrase through all twelve voicings into\n"
                   "DIR (one WAV and one PNG each, plus the dry phrase) and print a\n"
                   "table of levels and meter figures; replaces its own files in DIR")
        ->type_name("DIR")
        ->check(path)
        ->group(other);
    app.add_flag("--list", a.list,
                 "list the parameters, their ranges and value texts, and the voicings")
        ->disable_flag_override()
        ->group(other);
    // The help flag is placed in "Other output" so it is listed with --version and --list.
    app.set_help_flag("-h,--help", "print this help")->group(other);
    app.add_flag("--version", a.version, "print the version")->group(other);

    app.add_flag("--compare", a.compare,
                 "render INPUT through all twelve voicings into DIR (NS1 at each\n"
                 "voicing's AUTO-TARGET amount unless --set ns1=... is given): a WAV\n"
                 "per voicing, a copy of each brought to the input's integrated\n"
                 "loudness (-matched.wav) so that switching compares colour, not\n"
                 "level, and a comparison sheet (PNG); prints loudness (EBU R128),\n"
                 "loudness range, true peak, match gain and meter figures per voicing")
        ->disable_flag_override()
        ->group("Comparing voicings (--compare INPUT DIR)");

    const std::string batches = "Batches";
    app.add_option("--out-dir", o.outDir,
                   "render every INPUT (files, or folders of WAV, AIFF and FLAC files)\n"
                   "with the same settings into DIR; an input that fails is reported,\n"
                   "the others are still written, and the exit code is not 0")
        ->type_name("DIR")
        ->check(path)
        ->group(batches);
    app.add_option("--name", o.namePattern,
                   "output file names in DIR (default \"{name}.wav\"): {name} is the\n"
                   "input's name without extension, {voicing} the voicing; ending in\n"
                   ".wav or .flac")
        ->type_name("PATTERN")
        ->check(checked(
            [](const std::string& v)
            {
                // Uses the same check as checkNamePattern, so the message at parse time is the
                // same one the check gives elsewhere.
                const auto bad = checkNamePattern(v);
                return bad ? bad->message : std::string();
            }))
        ->group(batches);
    app.add_option("--jobs", a.jobs,
                   "renders side by side with --compare, --demo and batches (default:\n"
                   "one per processor core); the files are the same for any N")
        ->type_name("N")
        ->check(CLI::Range(1, kMaxJobs).description(""))
        ->group(batches);
}

} // namespace

// The checks run in this order. "{name}-{voicing}.flac" passes: it has no slash, leaves "-.flac"
// once the fields are removed, ends in .flac, and its stem is not all dots. ".wav" fails only the
// last check. ".wave" is accepted as well.
MaybeFailure checkNamePattern(const std::string& pattern)
{
    // The pattern names a file inside --out-dir and nothing else: no folders, no way out.
    if (pattern.find('/') != std::string::npos || pattern.find('\\') != std::string::npos)
        return Failure{exitUsage, "--name is a file name, not a path; the folder is --out-dir"};
    std::string rest = pattern;
    // Each field is erased wherever it occurs, so "{name}{name}.wav" passes. A misspelt "{nam}"
    // keeps its braces and is refused below.
    for (const char* field : {"{name}", "{voicing}"})
        for (auto at = rest.find(field); at != std::string::npos; at = rest.find(field))
            rest.erase(at, std::string(field).size());
    if (rest.find('{') != std::string::npos || rest.find('}') != std::string::npos)
        return Failure{exitUsage, "--name knows {name} and {voicing}; got \"" + pattern + "\""};
    const auto dot = pattern.rfind('.');
    // The extension runs from the last dot, so "take" with no dot gives an empty extension and is
    // refused.
    const std::string ext = dot == std::string::npos ? "" : pattern.substr(dot);
    if (ext != ".wav" && ext != ".flac" && ext != ".wave")
        return Failure{exitUsage, "--name must end in .wav or .flac; got \"" + pattern + "\""};
    // A dot always exists here because the extension check passed. "..wav" leaves the stem ".",
    // which is all dots and so refused.
    if (pattern.substr(0, dot).find_first_not_of('.') == std::string::npos)
        return Failure{exitUsage, "--name needs more than an extension; got \"" + pattern + "\""};
    return std::nullopt;
}

std::variant<RenderOptions, Failure> parseCommandLine(const std::vector<std::string>& args)
{
    Arguments a;
    CLI::App app;
    declareOptions(app, a);
    // CLI11's vector form of parse reads from the back, so reversing makes the first argument the
    // first one read.
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // as CLI11 takes them
    try
    {
        app.parse(reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        a.options.mode = RenderOptions::Mode::help;
        return a.options;
    }
    catch (const CLI::ParseError& e)
    {
        return usage(e.what());
    }

    RenderOptions& options = a.options;
    // Version is decided before any check across options, so --version works alongside any other
    // valid options.
    if (a.version)
    {
        options.mode = RenderOptions::Mode::version;
        return options;
    }
    if (app.count("--preset") > 0)
        options.preset = a.preset;
    for (const auto& setting : a.settings)
    {
        // The validator guarantees an '=' after at least one character. The split is at the first
        // '=', so "a=b=c" gives the ID "a" and the value "b=c".
        const auto eq = setting.find('=');
        options.settings.push_back({setting.substr(0, eq), setting.substr(eq + 1)});
    }
    if (app.count("--bpm") > 0)
        options.bpm = a.bpm;
    if (a.tail != "auto")
        options.tailSeconds = readNumber(a.tail);
    if (app.count("--channels") > 0)
        options.outputChannels = a.channels;
    if (app.count("--jobs") > 0)
        options.jobs = a.jobs;
    const bool listRequested = a.list;
    const bool compareRequested = a.compare;
    const bool demoRequested = app.count("--demo") > 0;
    const auto& positional = a.files;

    // --list wins over every other option and check.
    if (listRequested)
    {
        options.mode = RenderOptions::Mode::list;
        return options;
    }

    // A non-empty --out-dir counts as a batch here. --compare fills outDir only later, so
    // --compare with --out-dir counts 2 and is refused.
    const int modes = int(demoRequested) + int(compareRequested) + int(!options.outDir.empty());
    if (modes > 1)
        return usage("--demo, --compare and --out-dir are separate runs; give one of them");
    const bool manyRenders = modes == 1;
    if (options.jobs && !manyRenders)
        return usage("--jobs is for --compare, --demo and batches (--out-dir)");
    // Compared with the default text, so --name "{name}.wav" given without --out-dir passes.
    if (options.namePattern != kDefaultNamePattern && options.outDir.empty())
        return usage("--name names a batch's outputs; give --out-dir too");

    if (demoRequested)
    {
        if (!positional.empty())
            return usage("--demo makes its own input; give no input or output file");
        if (!options.plot.empty() || !options.stateIn.empty() || !options.stateOut.empty())
            return usage("--demo writes its own plots and takes no state files");
        options.mode = RenderOptions::Mode::demo;
        return options;
    }

    // Demo has already returned, so a multi-render run here is either compare or batch.
    if (manyRenders && (!options.plot.empty() || !options.stateOut.empty()))
        return usage(std::string(compareRequested ? "--compare" : "a batch") +
                     " writes no --plot or --save-state; render one file for those");

    if (compareRequested)
    {
        if (positional.size() != 2)
            return usage("--compare wants INPUT and a folder: --compare take.wav out/");
        if (options.preset || options.bypass)
            return usage("--compare renders every voicing, not bypassed; drop --preset and "
                         "--bypass");
        // Preset and bypass are refused both as options and as --set IDs, because compare sets the
        // voicing itself.
        for (const auto& setting : options.settings)
            if (setting.id == "preset" || setting.id == "bypass")
                return usage("--compare renders every voicing, not bypassed; drop --set " +
                             setting.id);
        options.input = positional[0];
        // The folder comes from the second positional argument.
        options.outDir = positional[1];
        options.mode = RenderOptions::Mode::compare;
        return options;
    }

    if (!options.outDir.empty())
    {
        if (positional.empty())
            return usage("no input given: a batch takes files or folders, then --out-dir DIR");
        options.inputs = positional;
        options.mode = RenderOptions::Mode::batch;
        return options;
    }

    // From here on, the run is a single render.
    if (positional.size() > 2)
        return usage("too many file arguments: give INPUT and OUTPUT (or --out-dir DIR for a "
                     "batch)");
    if (!positional.empty())
        options.input = positional[0];
    if (positional.size() == 2)
        options.output = positional[1];

    // With no input, only a settings-only run is allowed: it needs --save-state, and --plot has
    // nothing to draw.
    if (options.input.empty())
    {
        if (options.stateOut.empty())
            return usage("no input file given");
        if (!options.plot.empty())
            return usage("--plot needs an input file to draw");
        return options; // settings only: write the state and render nothing
    }
    // An input needs at least one thing to write: the output file, a plot, or the state.
    if (options.output.empty() && options.plot.empty() && options.stateOut.empty())
        return usage("no output file given (or --plot / --save-state to write only those)");
    return options;
}

std::string usageText()
{
    // The values read into this record are thrown away; the parser is built only for its help
    // text.
    Arguments unused;
    CLI::App app;
    declareOptions(app, unused);
    return app.help();
}

} // namespace cdvrender
