/*
 * Tests parseCommandLine, which turns the argument list into either RenderOptions or a Failure
 * carrying a message and an exit code, and usageText, which builds the help. The mode follows from
 * the arguments: an input and an output render, inputs with --out-dir form a batch, and --demo,
 * --list, --help and --compare choose the other modes. Each refused case must return exitUsage
 * with a message that names the problem. The help test checks the layout of the text, not the
 * wording of each description.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace cdvrender;

namespace
{
// Unwraps a successful parse; on a Failure it records the message and returns default options, so
// the checks that follow still run.
RenderOptions parsed(const std::vector<std::string>& args)
{
    auto result = parseCommandLine(args);
    if (auto* failure = std::get_if<Failure>(&result))
    {
        ADD_FAILURE() << failure->message;
        return {};
    }
    return std::get<RenderOptions>(result);
}
} // namespace

TEST(CommandLine, ReadsEveryOptionInBothSpellings)
{
    // Mixes separate and joined spellings; the first plain argument is the input and the last is
    // the output.
    const auto o = parsed({"in.wav",    "--preset",     "Classic Electric Clean",
                           "--set",     "output=-3",    "--set=aggression=Bite +20",
                           "--bypass",  "--bpm=96.5",   "--block",
                           "64",        "--tail",       "2.5",
                           "--bits=32", "--channels",   "1",
                           "--state",   "a.state",      "--save-state",
                           "b.state",   "--plot=p.png", "--force",
                           "-q",        "out.wav"});
    EXPECT_EQ(o.mode, RenderOptions::Mode::render);
    EXPECT_EQ(o.input, "in.wav");
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_EQ(o.preset, "Classic Electric Clean");
    ASSERT_EQ(o.settings.size(), 2u);
    // Settings keep the order they were given in.
    EXPECT_EQ(o.settings[0].id, "output");
    EXPECT_EQ(o.settings[0].text, "-3");
    // Only the first '=' after the id splits it from the value, so --set=aggression=Bite +20 gives
    // id aggression and text Bite +20.
    EXPECT_EQ(o.settings[1].id, "aggression");
    EXPECT_EQ(o.settings[1].text, "Bite +20");
    EXPECT_TRUE(o.bypass);
    EXPECT_EQ(o.bpm, 96.5);
    EXPECT_EQ(o.blockSize, 64);
    EXPECT_EQ(o.tailSeconds, 2.5);
    EXPECT_EQ(o.bits, 32);
    EXPECT_EQ(o.outputChannels, 1);
    EXPECT_EQ(o.stateIn, "a.state");
    EXPECT_EQ(o.stateOut, "b.state");
    EXPECT_EQ(o.plot, "p.png");
    EXPECT_TRUE(o.force);
    EXPECT_TRUE(o.quiet);
}

TEST(CommandLine, DefaultsAndModes)
{
    const auto o = parsed({"in.wav", "out.flac"});
    // Defaults: 512-sample blocks and 24 bits, while tail, tempo and channel count stay unset.
    EXPECT_EQ(o.blockSize, 512);
    EXPECT_FALSE(o.tailSeconds.has_value());
    EXPECT_EQ(o.bits, 24);
    EXPECT_FALSE(o.bpm.has_value());
    EXPECT_FALSE(o.outputChannels.has_value());

    // A later option wins: auto after 2 leaves the tail unset again.
    EXPECT_FALSE(parsed({"in.wav", "--tail", "2", "--tail", "auto", "o.wav"}).tailSeconds);
    EXPECT_EQ(parsed({"--demo", "out/demo"}).mode, RenderOptions::Mode::demo);
    EXPECT_EQ(parsed({"--list"}).mode, RenderOptions::Mode::list);
    EXPECT_EQ(parsed({"in.wav", "--help"}).mode, RenderOptions::Mode::help);
    // Without input or output this is still a render, since only the state is to be saved.
    const auto stateOnly = parsed({"--preset", "3", "--save-state", "s.state"});
    EXPECT_EQ(stateOnly.mode, RenderOptions::Mode::render);
    EXPECT_TRUE(stateOnly.input.empty());
    // With a plot, the one file name is the input and no output is needed.
    EXPECT_EQ(parsed({"in.wav", "--plot", "p.png"}).output, "");

    const auto compare = parsed({"--compare", "take.wav", "out", "--jobs", "2"});
    EXPECT_EQ(compare.mode, RenderOptions::Mode::compare);
    EXPECT_EQ(compare.input, "take.wav");
    EXPECT_EQ(compare.outDir, "out");
    EXPECT_EQ(compare.jobs, 2);
    // Two names with --out-dir form a batch; the inputs are kept as given.
    const auto batch = parsed({"a.wav", "takes/", "--out-dir=polished", "--name", "{name}-x.flac"});
    EXPECT_EQ(batch.mode, RenderOptions::Mode::batch);
    EXPECT_EQ(batch.inputs, (std::vector<std::string>{"a.wav", "takes/"}));
    EXPECT_EQ(batch.outDir, "polished");
    EXPECT_EQ(batch.namePattern, "{name}-x.flac");
    EXPECT_FALSE(batch.jobs.has_value()); // one worker per core
    EXPECT_EQ(parsed({"--demo", "d", "--jobs=1"}).jobs, 1);
}

TEST(CommandLine, RefusesMalformedArguments)
{
    const struct
    {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no input file"},
        {{"in.wav"}, "no output file"},
        {{"a.wav", "b.wav", "c.wav"}, "too many"},
        {{"in.wav", "o.wav", "--frobnicate"}, "not expected: --frobnicate"},
        {{"in.wav", "o.wav", "--set", "output"}, "ID=VALUE"},
        {{"in.wav", "o.wav", "--set", "=3"}, "ID=VALUE"},
        {{"in.wav", "o.wav", "--set"}, "--set: 1 required ID=VALUE missing"},
        {{"in.wav", "o.wav", "--block", "0"}, "--block"},
        {{"in.wav", "o.wav", "--block", "12.5"}, "--block"},
        {{"in.wav", "o.wav", "--block", "999999"}, "--block"},
        {{"in.wav", "o.wav", "--bpm", "fast"}, "--bpm"},
        {{"in.wav", "o.wav", "--bpm", "-10"}, "--bpm"},
        {{"in.wav", "o.wav", "--tail", "-1"}, "--tail"},
        {{"in.wav", "o.wav", "--bits", "16"}, "--bits"},
        {{"in.wav", "o.wav", "--channels", "3"}, "--channels"},
        {{"in.wav", "o.wav", "--force=yes"}, "disallowed flag override"},
        {{"in.wav", "o.wav", "--state="}, "--state: 1 required FILE missing"},
        {{"--demo", "d", "in.wav"}, "--demo makes its own input"},
        {{"--plot", "p.png", "--save-state", "s"}, "--plot needs an input"},
        {{"--compare", "in.wav"}, "--compare wants INPUT and a folder"},
        {{"--compare", "in.wav", "out", "x"}, "--compare wants INPUT and a folder"},
        {{"--compare", "in.wav", "out", "--preset", "3"}, "drop --preset"},
        {{"--compare", "in.wav", "out", "--set", "preset=3"}, "drop --set preset"},
        {{"--compare", "in.wav", "out", "--plot", "p.png"}, "writes no --plot"},
        {{"--compare", "in.wav", "out", "--out-dir", "o"}, "separate runs"},
        {{"--out-dir", "o"}, "no input given"},
        {{"a.wav", "--out-dir", "o", "--save-state", "s"}, "writes no --plot or --save-state"},
        {{"a.wav", "b.wav", "--jobs", "2"}, "--jobs is for"},
        {{"a.wav", "--out-dir", "o", "--jobs", "0"}, "--jobs"},
        {{"a.wav", "--out-dir", "o", "--jobs", "many"}, "--jobs"},
        {{"a.wav", "b.wav", "--name", "{name}-x.wav"}, "give --out-dir"},
        {{"a.wav", "--out-dir", "o", "--name", "../{name}.wav"}, "not a path"},
        {{"a.wav", "--out-dir", "o", "--name", "{name}.mp3"}, ".wav or .flac"},
    };
    // Each case must fail with exitUsage, and its message must contain the listed phrase; the
    // message may say more.
    for (const auto& c : cases)
    {
        const auto result = parseCommandLine(c.args);
        const auto* failure = std::get_if<Failure>(&result);
        ASSERT_NE(failure, nullptr) << c.says;
        EXPECT_EQ(failure->exitCode, exitUsage) << c.says;
        EXPECT_NE(failure->message.find(c.says), std::string::npos) << failure->message;
    }
}

// The help is the framework's layout of the options' own descriptions: every option is in it,
// under its group, below the usage lines help2man turns into the man page's synopsis; no line
// is wider than the help has always been (90 columns).
TEST(CommandLine, HelpListsEveryOptionUnderTheUsageLines)
{
    const std::string help = usageText();
    // The help starts with this line at position 0.
    EXPECT_EQ(help.find("cindervale-render: run audio files"), 0u) << help;
    // The second usage line follows on an 'or:' line.
    const auto usage = help.find("\nUsage: cindervale-render [options] INPUT OUTPUT\n  or:  ");
    ASSERT_NE(usage, std::string::npos) << help;
    // Each option sits at the start of a help line, indented two spaces and followed by a space.
    for (const char* option : {"--state FILE",    "--preset P",        "--set ID=VALUE",
                               "--bypass",        "--bpm BPM",         "--block N",
                               "--tail auto|SEC", "--channels 1|2",    "--bits 24|32",
                               "--plot FILE.png", "--save-state FILE", "--force",
                               "-q,--quiet",      "--demo DIR",        "--list",
                               "-h,--help",       "--version",         "--compare",
                               "--out-dir DIR",   "--name PATTERN",    "--jobs N"})
        EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    // Each group heading must appear after the usage lines.
    for (const char* group : {"\nSettings (applied in this order", "\nRendering:\n",
                              "\nOther output:\n", "\nBatches:\n", "\nExit codes: 0 done"})
        EXPECT_GT(help.find(group), usage) << group;
    EXPECT_NE(help.find("reverb_on"), std::string::npos); // the IDs under --set
    size_t start = 0;
    // end minus start is the line's length without its newline, so a line of 91 characters fails.
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 90u) << help.substr(start, end - start);
}
