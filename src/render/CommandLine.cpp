#include "CommandLine.h"

#include "engine/ParameterTable.h"
#include "engine/Tempo.h"
#include "engine/Voicings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

// Walks the arguments; an option's value may follow it or be joined with "=".
class ArgumentCursor
{
public:
    explicit ArgumentCursor(const std::vector<std::string>& arguments) : args(arguments) {}

    bool done() const { return index >= args.size(); }
    const std::string& next() { return args[index++]; }

    // The value of the option just read: the text after "=" when there was one, else the
    // next argument.
    std::optional<std::string> valueOf(const std::optional<std::string>& joined)
    {
        if (joined)
            return joined;
        if (done())
            return std::nullopt;
        return next();
    }

private:
    const std::vector<std::string>& args;
    size_t index = 0;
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
    ArgumentCursor cursor(args);

    while (!cursor.done())
    {
        const std::string arg = cursor.next();
        if (arg.size() < 2 || arg[0] != '-' || arg == "--")
        {
            if (arg == "--")
                while (!cursor.done())
                    positional.push_back(cursor.next());
            else
                positional.push_back(arg);
            continue;
        }

        std::string name = arg;
        std::optional<std::string> joined;
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0)
        {
            name = arg.substr(0, eq);
            joined = arg.substr(eq + 1);
        }

        auto takesNoValue = [&]() -> bool { return !joined.has_value(); };
        auto requireValue = [&](const char* what) -> std::variant<std::string, Failure>
        {
            const auto value = cursor.valueOf(joined);
            if (!value)
                return usage(name + " needs " + what);
            return *value;
        };

        if (name == "-h" || name == "--help")
        {
            options.mode = RenderOptions::Mode::help;
            return options;
        }
        if (name == "--version")
        {
            options.mode = RenderOptions::Mode::version;
            return options;
        }
        if ((name == "--bypass" || name == "--force" || name == "--quiet" || name == "-q" ||
             name == "--list" || name == "--compare") &&
            !takesNoValue())
            return usage(name + " takes no value");

        if (name == "--bypass")
            options.bypass = true;
        else if (name == "--force")
            options.force = true;
        else if (name == "--quiet" || name == "-q")
            options.quiet = true;
        else if (name == "--list")
            listRequested = true;
        else if (name == "--compare")
            compareRequested = true;
        else if (name == "--jobs")
        {
            auto value = requireValue("a number of workers");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const auto jobs = readWholeNumber(std::get<std::string>(value));
            if (!jobs || *jobs < 1 || *jobs > kMaxJobs)
                return usage("--jobs wants a whole number of workers from 1 to " +
                             std::to_string(kMaxJobs) + ", got \"" + std::get<std::string>(value) +
                             "\"");
            options.jobs = *jobs;
        }
        else if (name == "--name")
        {
            auto value = requireValue("a file name pattern such as \"{name}-clean.wav\"");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            options.namePattern = std::get<std::string>(value);
            if (auto failure = checkNamePattern(options.namePattern))
                return usage(failure->message);
        }
        else if (name == "--set")
        {
            auto value = requireValue("ID=VALUE");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const std::string& text = std::get<std::string>(value);
            const auto eq = text.find('=');
            if (eq == std::string::npos || eq == 0)
                return usage("--set wants ID=VALUE, for example --set output=-3; got \"" + text +
                             "\"");
            options.settings.push_back({text.substr(0, eq), text.substr(eq + 1)});
        }
        else if (name == "--preset")
        {
            auto value = requireValue("an index 0-11 or a voicing name");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            options.preset = std::get<std::string>(value);
        }
        else if (name == "--bpm")
        {
            auto value = requireValue("a tempo in beats per minute");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const auto bpm = readNumber(std::get<std::string>(value));
            if (!bpm || *bpm <= 0.0)
                return usage("--bpm wants a positive number of beats per minute, got \"" +
                             std::get<std::string>(value) + "\"");
            options.bpm = *bpm;
        }
        else if (name == "--block")
        {
            auto value = requireValue("a block size in samples");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const auto block = readWholeNumber(std::get<std::string>(value));
            if (!block || *block < 1 || *block > kMaxBlockSize)
                return usage("--block wants a whole number of samples from 1 to " +
                             std::to_string(kMaxBlockSize) + ", got \"" +
                             std::get<std::string>(value) + "\"");
            options.blockSize = *block;
        }
        else if (name == "--tail")
        {
            auto value = requireValue("\"auto\" or a number of seconds");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const std::string& text = std::get<std::string>(value);
            if (text == "auto")
                options.tailSeconds.reset();
            else
            {
                const auto seconds = readNumber(text);
                if (!seconds || *seconds < 0.0 || *seconds > 3600.0)
                    return usage("--tail wants \"auto\" or seconds from 0 to 3600, got \"" + text +
                                 "\"");
                options.tailSeconds = *seconds;
            }
        }
        else if (name == "--bits")
        {
            auto value = requireValue("24 or 32");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const auto bits = readWholeNumber(std::get<std::string>(value));
            if (!bits || (*bits != 24 && *bits != 32))
                return usage("--bits wants 24 (integer) or 32 (float), got \"" +
                             std::get<std::string>(value) + "\"");
            options.bits = *bits;
        }
        else if (name == "--channels")
        {
            auto value = requireValue("1 or 2");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const auto channels = readWholeNumber(std::get<std::string>(value));
            if (!channels || (*channels != 1 && *channels != 2))
                return usage("--channels wants 1 or 2, got \"" + std::get<std::string>(value) +
                             "\"");
            options.outputChannels = *channels;
        }
        else if (name == "--state" || name == "--save-state" || name == "--plot" ||
                 name == "--demo" || name == "--out-dir")
        {
            auto value = requireValue("a path");
            if (auto* f = std::get_if<Failure>(&value))
                return *f;
            const std::string& path = std::get<std::string>(value);
            if (path.empty())
                return usage(name + " needs a path");
            if (name == "--state")
                options.stateIn = path;
            else if (name == "--save-state")
                options.stateOut = path;
            else if (name == "--plot")
                options.plot = path;
            else if (name == "--out-dir")
                options.outDir = path;
            else
            {
                options.demoDir = path;
                demoRequested = true;
            }
        }
        else
            return usage("unknown option \"" + arg + "\"");
    }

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
  --preset P          voicing by index 0-11 or by its exact name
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
                      voicing's AUTO amount unless --set ns1=... is given): a WAV per
                      voicing, a copy of each brought to the input's integrated loudness
                      (-matched.wav) so that switching compares colour, not level, and a
                      comparison sheet (PNG); prints loudness (EBU R128), loudness
                      range, true peak, match gain and meter figures per voicing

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
