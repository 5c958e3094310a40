#include "CommandLine.h"

#include "engine/ParameterTable.h"
#include "engine/Tempo.h"
#include "engine/Voicings.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace cdvrender
{
namespace
{

Failure usage(const std::string& message)
{
    return {exitUsage, message + "\n(see cindervale-render --help)"};
}

std::optional<double> readNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> readWholeNumber(const std::string& text)
{
    const auto value = readNumber(text);
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Thrown from an option's handler to end the reading at that argument: at the first mistake, or
// at --help or --version.
struct StopReading
{
};

} // namespace

MaybeFailure checkNamePattern(const std::string& pattern)
{
    // The pattern names a file inside --out-dir and nothing else: no folders, no way out.
    if (pattern.find('/') != std::string::npos || pattern.find('\\') != std::string::npos)
        return Failure{exitUsage, "--name is a file name, not a path; the folder is --out-dir"};
    std::string rest = pattern;
    for (const char* field : {"{name}", "{voicing}"})
        for (auto at = rest.find(field); at != std::string::npos; at = rest.find(field))
            rest.erase(at, std::string(field).size());
    if (rest.find('{') != std::string::npos || rest.find('}') != std::string::npos)
        return Failure{exitUsage, "--name knows {name} and {voicing}; got \"" + pattern + "\""};
    const auto dot = pattern.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : pattern.substr(dot);
    if (ext != ".wav" && ext != ".flac" && ext != ".wave")
        return Failure{exitUsage, "--name must end in .wav or .flac; got \"" + pattern + "\""};
    if (pattern.substr(0, dot).find_first_not_of('.') == std::string::npos)
        return Failure{exitUsage, "--name needs more than an extension; got \"" + pattern + "\""};
    return std::nullopt;
}

std::variant<RenderOptions, Failure> parseCommandLine(const std::vector<std::string>& args)
{
    RenderOptions options;
    std::vector<std::string> positional;
    bool demoRequested = false;
    bool listRequested = false;
    bool compareRequested = false;
    std::optional<Failure> failure; // the first mistake, in the order of the arguments

    // Options are read in the order given, each as it comes; a value follows its option or is
    // joined to it with "=". The usage text is our own.
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    app.add_option("files", positional);

    const auto fail = [&failure](const std::string& message)
    {
        failure = usage(message);
        throw StopReading{};
    };
    const auto stopAt = [&options](RenderOptions::Mode mode)
    {
        options.mode = mode;
        throw StopReading{};
    };
    app.add_flag_callback("-h,--help", [&] { stopAt(RenderOptions::Mode::help); })
        ->trigger_on_parse();
    app.add_flag_callback("--version", [&] { stopAt(RenderOptions::Mode::version); })
        ->trigger_on_parse();

    // Switches take no value: "--force=yes" is refused rather than read as true.
    const std::pair<const char*, std::function<void()>> switches[] = {
        {"--bypass", [&] { options.bypass = true; }},    {"--force", [&] { options.force = true; }},
        {"-q,--quiet", [&] { options.quiet = true; }},   {"--list", [&] { listRequested = true; }},
        {"--compare", [&] { compareRequested = true; }},
    };
    for (const auto& [name, set] : switches)
        app.add_flag_callback(name, set)->disable_flag_override()->trigger_on_parse();

    // The options with a value, what each one needs, and what it does with the value.
    struct ValueOption
    {
        std::string name;
        std::string needs;
        std::function<void(const std::string&)> read;
    };
    const auto wholeNumber = [&](const std::string& name, const std::string& value, int lowest,
                                 int highest, const std::string& wants) -> int
    {
        const auto number = readWholeNumber(value);
        if (!number || *number < lowest || *number > highest)
            fail(name + " wants " + wants + ", got \"" + value + "\"");
        return *number;
    };
    const auto path = [&](const std::string& name, std::string& target)
    {
        return [&, name](const std::string& value)
        {
            if (value.empty())
                fail(name + " needs a path");
            target = value;
        };
    };
    const std::vector<ValueOption> valueOptions = {
        {"--jobs", "a number of workers",
         [&](const std::string& v)
         {
             options.jobs =
                 wholeNumber("--jobs", v, 1, kMaxJobs,
                             "a whole number of workers from 1 to " + std::to_string(kMaxJobs));
         }},
        {"--name", "a file name pattern such as \"{name}-clean.wav\"",
         [&](const std::string& v)
         {
             options.namePattern = v;
             if (auto bad = checkNamePattern(v))
                 fail(bad->message);
         }},
        {"--set", "ID=VALUE",
         [&](const std::string& v)
         {
             const auto eq = v.find('=');
             if (eq == std::string::npos || eq == 0)
                 fail("--set wants ID=VALUE, for example --set output=-3; got \"" + v + "\"");
             options.settings.push_back({v.substr(0, eq), v.substr(eq + 1)});
         }},
        {"--preset", "an index 0-11 or a voicing name",
         [&](const std::string& v) { options.preset = v; }},
        {"--bpm", "a tempo in beats per minute",
         [&](const std::string& v)
         {
             const auto bpm = readNumber(v);
             if (!bpm || *bpm <= 0.0)
                 fail("--bpm wants a positive number of beats per minute, got \"" + v + "\"");
             options.bpm = *bpm;
         }},
        {"--block", "a block size in samples",
         [&](const std::string& v)
         {
             options.blockSize = wholeNumber("--block", v, 1, kMaxBlockSize,
                                             "a whole number of samples from 1 to " +
                                                 std::to_string(kMaxBlockSize));
         }},
        {"--tail", "\"auto\" or a number of seconds",
         [&](const std::string& v)
         {
             if (v == "auto")
             {
                 options.tailSeconds.reset();
                 return;
             }
             const auto seconds = readNumber(v);
             if (!seconds || *seconds < 0.0 || *seconds > 3600.0)
                 fail("--tail wants \"auto\" or seconds from 0 to 3600, got \"" + v + "\"");
             options.tailSeconds = *seconds;
         }},
        {"--bits", "24 or 32",
         [&](const std::string& v)
         {
             const auto bits = readWholeNumber(v);
             if (!bits || (*bits != 24 && *bits != 32))
                 fail("--bits wants 24 (integer) or 32 (float), got \"" + v + "\"");
             options.bits = *bits;
         }},
        {"--channels", "1 or 2",
         [&](const std::string& v)
         {
             const auto channels = readWholeNumber(v);
             if (!channels || (*channels != 1 && *channels != 2))
                 fail("--channels wants 1 or 2, got \"" + v + "\"");
             options.outputChannels = *channels;
         }},
        {"--state", "a path", path("--state", options.stateIn)},
        {"--save-state", "a path", path("--save-state", options.stateOut)},
        {"--plot", "a path", path("--plot", options.plot)},
        {"--out-dir", "a path", path("--out-dir", options.outDir)},
        {"--demo", "a path",
         [&, readPath = path("--demo", options.demoDir)](const std::string& v)
         {
             readPath(v);
             demoRequested = true;
         }},
    };
    for (const auto& option : valueOptions)
        app.add_option(option.name,
                       [&option](const CLI::results_t& values)
                       {
                           option.read(values.back());
                           return true;
                       })
            ->expected(1)
            ->allow_extra_args(false)
            ->trigger_on_parse();

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try
    {
        app.parse(reversed);
    }
    catch (const StopReading&)
    {
        if (failure)
            return *failure;
        return options;
    }
    catch (const CLI::ArgumentMismatch& e)
    {
        // An option without its value ("--set: 1 required TEXT missing"), or a switch given one
        // ("force was given a disallowed flag override").
        const std::string message = e.what();
        for (const auto& option : valueOptions)
            if (message.rfind(option.name + ":", 0) == 0)
                return usage(option.name + " needs " + option.needs);
        for (const auto& arg : args)
            for (const auto& [names, set] : switches)
                for (const auto& name : CLI::detail::split(names, ','))
                    if (name.rfind("--", 0) == 0 && arg.rfind(name + "=", 0) == 0)
                        return usage(name + " takes no value");
        return usage(message);
    }
    catch (const CLI::Error& e)
    {
        return usage(e.what());
    }
    for (const auto& extra : app.remaining())
        if (extra != "--")
            return usage("unknown option \"" + extra + "\"");

    if (listRequested)
    {
        options.mode = RenderOptions::Mode::list;
        return options;
    }

    const int modes = int(demoRequested) + int(compareRequested) + int(!options.outDir.empty());
    if (modes > 1)
        return usage("--demo, --compare and --out-dir are separate runs; give one of them");
    const bool manyRenders = modes == 1;
    if (options.jobs && !manyRenders)
        return usage("--jobs is for --compare, --demo and batches (--out-dir)");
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
        for (const auto& setting : options.settings)
            if (setting.id == "preset" || setting.id == "bypass")
                return usage("--compare renders every voicing, not bypassed; drop --set " +
                             setting.id);
        options.input = positional[0];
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

    if (positional.size() > 2)
        return usage("too many file arguments: give INPUT and OUTPUT (or --out-dir DIR for a "
                     "batch)");
    if (!positional.empty())
        options.input = positional[0];
    if (positional.size() == 2)
        options.output = positional[1];

    if (options.input.empty())
    {
        if (options.stateOut.empty())
            return usage("no input file given");
        if (!options.plot.empty())
            return usage("--plot needs an input file to draw");
        return options; // settings only: write the state and render nothing
    }
    if (options.output.empty() && options.plot.empty() && options.stateOut.empty())
        return usage("no output file given (or --plot / --save-state to write only those)");
    return options;
}

// The usage text names the voicing indices, 0-11.
static_assert(cdv::kNumPresets == 12, "update the voicing indices in the usage text");

namespace
{
// The parameter IDs for the usage text, in the table's order, under the --set description and
// wrapped within 80 columns.
std::string parameterIdLines()
{
    const std::string indent(22, ' ');
    std::string text;
    std::string line = indent + "IDs:";
    for (const auto& info : cdv::kParameterTable)
    {
        if (line.size() + 1 + std::strlen(info.id) > 80)
        {
            text += line + "\n";
            line = indent + info.id;
        }
        else
            line += std::string(" ") + info.id;
    }
    return text + line + " (see --list)\n";
}
} // namespace

std::string usageText()
{
    static_assert(cdv::kFallbackBpm == static_cast<int>(cdv::kFallbackBpm), "printed whole");
    return R"(cindervale-render: run audio files through the Cindervale plug-in, offline.

Usage:
  cindervale-render [options] INPUT OUTPUT
  cindervale-render [options] INPUT --plot PLOT.png      (analyse only)
  cindervale-render [options] --save-state FILE          (write settings only)
  cindervale-render [options] --compare INPUT DIR        (every voicing, loudness-matched)
  cindervale-render [options] INPUT... --out-dir DIR     (a batch: files or folders)
  cindervale-render --demo DIR                           (the built-in demo)
  cindervale-render --list

INPUT is a mono or stereo WAV, AIFF or FLAC file. OUTPUT is a .wav or .flac file at the
input's sample rate.

Settings (applied in this order: --state, --preset, each --set, --bypass):
  --state FILE        load a plug-in state saved by a host or by --save-state
  --preset P          voicing by index 0-11 or by its exact name (the editor's preset
                      box numbers them 1-12: its 1 is index 0)
  --set ID=VALUE      set a parameter by number in its own units (--set output=-3) or by
                      its value text (--set aggression="Bite +20"); may be repeated.
)" + parameterIdLines() +
           R"(  --bypass            render with the plug-in bypassed
  --bpm BPM           host tempo the delay follows (default )" +
           std::to_string(static_cast<int>(cdv::kFallbackBpm)) + R"()

Rendering:
  --block N           block size in samples (default 512)
  --tail auto|SEC     render past the end of the input: "auto" (default) goes on until
                      the output stays below -90 dBFS for 0.5 s, at most 8 s; or a
                      fixed number of seconds (0 for none)
  --channels 1|2      output channels (default 2; a mono input can render mono with 1)
  --bits 24|32        WAV sample format: 24-bit integer (default) or 32-bit float;
                      FLAC output is always 24-bit

Other output:
  --plot FILE.png     draw input and output levels over time and their spectra
  --save-state FILE   write the plug-in state used for this render
  --force             replace existing output files
  --quiet, -q         print nothing but errors

  --demo DIR          render a built-in guitar phrase through all twelve voicings into
                      DIR (one WAV and one PNG each, plus the dry phrase) and print a
                      table of levels and meter figures; replaces its own files in DIR
  --list              list the parameters, their ranges and value texts, and the voicings
  --help, --version

Comparing voicings:
  --compare INPUT DIR render INPUT through all twelve voicings into DIR (NS1 at each
                      voicing's AUTO-TARGET amount unless --set ns1=... is given): a WAV
                      per voicing, a copy of each brought to the input's integrated
                      loudness (-matched.wav) so that switching compares colour, not
                      level, and a comparison sheet (PNG); prints loudness (EBU R128),
                      loudness range, true peak, match gain and meter figures per voicing

Batches:
  --out-dir DIR       render every INPUT (files, or folders of WAV, AIFF and FLAC files)
                      with the same settings into DIR; an input that fails is reported,
                      the others are still written, and the exit code is not 0
  --name PATTERN      output file names in DIR (default "{name}.wav"): {name} is the
                      input's name without extension, {voicing} the voicing; ending in
                      .wav or .flac
  --jobs N            renders side by side with --compare, --demo and batches (default:
                      one per processor core); the files are the same for any N

Exit codes: 0 done, 1 render or write failed, 2 bad usage or value, 3 input missing or
unreadable, 4 input format not supported, 5 output refused (same as input, or exists
without --force). Every file is written under a temporary name and put in place only
when complete, so no partial file is ever left; a single render writes nothing when the
exit code is not 0, and a batch writes every input that did not fail.
)";
}

} // namespace cdvrender
