// The plug-in in a real DAW: Ardour, driven headless through its session tool, with the VST3
// and the LV2 of this build on mono and stereo tracks (strict I/O on, as Ardour's editor makes
// tracks). One session holds a track per case; it is rendered, saved, reopened in a fresh
// process and rendered again, and a second session made the same way is rendered for
// comparison. The checks read what a musician would hear and see, down to the preset menu and a
// preset saved from it, which cindervale-render then renders.
#include "ArdourRun.h"
#include "WavFile.h"

#include "engine/FactoryPresets.h"
#include "engine/Voicings.h"
#include "processor/CindervaleAudioProcessor.h"
#include "signals/PluckedGuitar.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>

namespace
{
using cdvdaw::Records;

constexpr int kRate = 48000;
constexpr double kLeadSeconds = 0.25;
constexpr double kPhraseSeconds = 6.0;
constexpr double kTailSeconds = 8.0;
constexpr int kLength = int((kLeadSeconds + kPhraseSeconds + kTailSeconds) * kRate);
// Within the silent lead-in, well after the 15 ms fade with which a run starts bypassed.
constexpr double kBypassSettledSeconds = 0.1;

enum class Setting
{
    defaults,
    values,
    bypass,
    program,        // the values, then a factory preset loaded by its name
    programByHand,  // the values, then the preset's settings one by one
    programTweaked, // the values, then the preset, then one value changed
    automated       // the values, with Aggression automated over the phrase
};

struct TrackCase
{
    std::string format; // "LV2" or "VST3"
    int channels;
    Setting setting;
    // The stereo plug-in on a mono track: the one a user finds first by its name.
    bool stereoPlugin = false;

    std::string name() const
    {
        static const char* settings[] = {"defaults", "values",  "bypass",   "program",
                                         "by-hand",  "tweaked", "automated"};
        return format + (channels == 1 ? "-mono-" : "-stereo-") +
               (stereoPlugin ? "stereoplug-" : "") + settings[int(setting)];
    }
};

// Values other than the defaults for every parameter but Bypass; the preset by its name.
struct RealValue
{
    const char* id;
    float value;
};
constexpr int kValuesPreset = 6;
const RealValue kValues[] = {{"ns1", 60.0f},      {"quality", 80.0f},   {"aggression", 20.0f},
                             {"leveler", 70.0f},  {"output", -3.0f},    {"reverb_mix", 40.0f},
                             {"reverb_on", 1.0f}, {"delay_mix", 30.0f}, {"delay_on", 0.0f}};

// The factory preset of the program cases, by the name Ardour lists it under: the voicing as
// the editor's box names it.
constexpr int kProgram = 9;
std::string presetLabel(int voicing)
{
    return cdv::voicingLabel(voicing);
}

// A change after loading the preset, which the session keeps like any other.
constexpr float kTweakedOutput = -6.0f;

bool isProgramCase(const TrackCase& c)
{
    return c.setting == Setting::program || c.setting == Setting::programByHand ||
           c.setting == Setting::programTweaked;
}

std::vector<TrackCase> allCases()
{
    std::vector<TrackCase> cases;
    for (const char* format : {"VST3", "LV2"})
        for (int channels : {1, 2})
            for (Setting s : {Setting::defaults, Setting::values, Setting::bypass})
                cases.push_back({format, channels, s});
    // The factory presets as Ardour reads them: each format's, and the mono LV2's own.
    for (const char* format : {"VST3", "LV2"})
        for (Setting s : {Setting::program, Setting::programByHand, Setting::programTweaked})
            cases.push_back({format, 2, s});
    for (Setting s : {Setting::program, Setting::programByHand})
        cases.push_back({"LV2", 1, s});
    for (const char* format : {"VST3", "LV2"})
        cases.push_back({format, 2, Setting::automated});
    cases.push_back({"LV2", 1, Setting::defaults, true});
    cases.push_back({"LV2", 1, Setting::values, true});
    return cases;
}

// The plug-in as each format presents it to Ardour: which plug-in a track of this width
// gets, and a parameter's value in the units Ardour shows (VST3 normalised, LV2 plain).
std::string pluginFor(const TrackCase& c)
{
    if (c.format == "VST3")
        return "Cindervale";
    return c.channels == 1 && !c.stereoPlugin ? "urn:brambleforge:cindervale:mono"
                                              : "urn:brambleforge:cindervale";
}

float hostUnits(const TrackCase& c, const juce::RangedAudioParameter& p, float real)
{
    return c.format == "VST3" ? p.convertTo0to1(real) : real;
}

std::map<std::string, float>
expectedValues(const TrackCase& c, const CindervaleAudioProcessor& reference, bool afterSetting)
{
    std::map<std::string, float> values;
    for (auto* p : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        values[ranged->getName(64).toStdString()] =
            hostUnits(c, *ranged, ranged->convertFrom0to1(ranged->getDefaultValue()));
    }
    if (!afterSetting)
        return values;
    const auto set = [&](const char* id, float real)
    {
        auto* ranged = reference.apvts.getParameter(id);
        values[ranged->getName(64).toStdString()] = hostUnits(c, *ranged, real);
    };
    if (c.setting == Setting::values)
    {
        set("preset", float(kValuesPreset));
        for (const auto& v : kValues)
            set(v.id, v.value);
    }
    if (c.setting == Setting::bypass)
        set("bypass", 1.0f);
    if (isProgramCase(c))
    {
        // The preset's settings replace the values set before: its voicing, its AUTO
        // clean-up amount and every other parameter's default.
        set("preset", float(kProgram));
        set("ns1", cdv::autoNs1Percent(kProgram));
    }
    if (c.setting == Setting::programTweaked)
        set("output", kTweakedOutput);
    return values;
}

// The Lua table of values a track's case sets, by the labels Ardour shows.
std::string luaSettings(const TrackCase& c, const CindervaleAudioProcessor& reference)
{
    std::ostringstream lua;
    lua << std::setprecision(9) << "{";
    const auto label = [&](const char* id)
    { return reference.apvts.getParameter(id)->getName(64).toStdString(); };
    if (c.setting == Setting::values || c.setting == Setting::automated || isProgramCase(c))
    {
        // By its name where Ardour lists the names (LV2); Ardour 7.3 lists no names for a
        // VST3 parameter, so there the voicing's step value.
        if (c.format == "LV2")
            lua << "{\"" << label("preset") << "\", \"" << cdv::kPresetNames[kValuesPreset]
                << "\"}, ";
        else
            lua << "{\"" << label("preset") << "\", "
                << hostUnits(c, *reference.apvts.getParameter("preset"), float(kValuesPreset))
                << "}, ";
        for (const auto& v : kValues)
        {
            auto* p = reference.apvts.getParameter(v.id);
            lua << "{\"" << label(v.id) << "\", " << hostUnits(c, *p, v.value) << "}, ";
        }
    }
    if (c.setting == Setting::bypass)
        lua << "{\"" << label("bypass") << "\", "
            << hostUnits(c, *reference.apvts.getParameter("bypass"), 1.0f) << "}";
    lua << "}";
    if (c.setting == Setting::program || c.setting == Setting::programTweaked)
        lua << ", program = \"" << presetLabel(kProgram) << "\"";
    if (c.setting == Setting::programTweaked)
        lua << ", after = {{\"" << label("output") << "\", "
            << hostUnits(c, *reference.apvts.getParameter("output"), kTweakedOutput) << "}}";
    if (c.setting == Setting::programByHand)
    {
        // Every parameter to the preset's setting, as Ardour shows it.
        const auto values = expectedValues(c, reference, true);
        lua << ", after = {";
        for (const auto& [name, value] : values)
            lua << "{\"" << name << "\", " << value << "}, ";
        lua << "}";
    }
    return lua.str();
}

// The track whose values are saved as a user preset from Ardour's preset menu.
constexpr const char* kSavedPreset = "Kaisar lead, hard";
bool savesPreset(const TrackCase& c)
{
    return c.format == "LV2" && c.channels == 2 && c.setting == Setting::values;
}

// A file URI as Ardour reports a preset's, as a path.
std::string pathOfFileUri(const std::string& uri)
{
    return juce::URL(juce::String(uri)).getLocalFile().getFullPathName().toStdString();
}

// Runs cindervale-render with the arguments; its exit code.
int runRenderer(const std::vector<std::string>& args, std::string& output)
{
    juce::StringArray command{CINDERVALE_RENDER};
    for (const auto& a : args)
        command.add(juce::String(a));
    juce::ChildProcess child;
    if (!child.start(command))
        return -1;
    output = child.readAllProcessOutput().toStdString();
    child.waitForProcessToFinish(120000);
    return int(child.getExitCode());
}

// Aggression from Soft to Bite over the phrase, in the units Ardour shows.
std::string automationFor(const TrackCase& c, const CindervaleAudioProcessor& reference)
{
    auto* p = reference.apvts.getParameter("aggression");
    std::ostringstream lua;
    lua << std::setprecision(9) << ", automate = {\"" << p->getName(64).toStdString() << "\", {{"
        << int(kLeadSeconds * kRate) << ", " << hostUnits(c, *p, 10.0f) << "}, {"
        << int((kLeadSeconds + kPhraseSeconds) * kRate) << ", " << hostUnits(c, *p, 90.0f) << "}}}";
    return lua.str();
}

std::vector<float> inputFor(int channel)
{
    // Each side of a stereo track gets its own take, so a swapped or summed channel shows.
    cdvsig::PluckedGuitar guitar(float(kRate), 0x5eedu + uint32_t(channel));
    std::vector<float> input(size_t(kLength), 0.0f);
    const auto phrase = guitar.render(float(kPhraseSeconds));
    std::copy(phrase.begin(), phrase.end(), input.begin() + int(kLeadSeconds * kRate));
    return input;
}

float peakDb(const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak > 0.0f ? 20.0f * std::log10(peak) : -400.0f;
}

float differenceDb(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    if (a.size() != b.size())
        return 400.0f;
    float peak = 0.0f;
    for (size_t i = from; i < a.size(); ++i)
        peak = std::max(peak, std::fabs(a[i] - b[i]));
    return peak > 0.0f ? 20.0f * std::log10(peak) : -400.0f;
}

bool allFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// Runs the sessions once for the whole suite: Ardour takes a few seconds per start.
class ArdourSession : public ::testing::Test
{
protected:
    struct Render
    {
        std::map<std::string, std::vector<std::vector<float>>> audio; // track -> channels
        Records records;
    };

    static void SetUpTestSuite()
    {
        reference = std::make_unique<CindervaleAudioProcessor>();
        run = std::make_unique<cdvdaw::ArdourRun>();
        for (int ch = 0; ch < 2; ++ch)
            inputs.push_back(inputFor(ch));

        std::ostringstream tracks;
        tracks << "{";
        for (const auto& c : allCases())
            tracks << "{name = \"" << c.name() << "\", channels = " << c.channels << ", format = \""
                   << c.format << "\", plugin = \"" << pluginFor(c)
                   << "\", set = " << luaSettings(c, *reference)
                   << (c.setting == Setting::automated ? automationFor(c, *reference)
                                                       : std::string())
                   << (savesPreset(c) ? ", save_preset = \"" + std::string(kSavedPreset) + "\""
                                      : std::string())
                   << "}, ";
        tracks << "}";

        // Two sessions made the same way; the first is also reopened.
        for (const char* name : {"first", "second"})
        {
            const auto prepared = run->session(name, "prepare", tracks.str(), kLength, {});
            for (const auto& c : allCases())
                for (int ch = 0; ch < c.channels; ++ch)
                    cdvdaw::overwriteWav(prepared.path("source", c.name(), ch), inputs[size_t(ch)]);
        }
        before = load(run->session("first", "render", tracks.str(), kLength,
                                   {"add = true", "save = true", "stage = \"before\""}));
        fresh = load(run->session("second", "render", tracks.str(), kLength,
                                  {"add = true", "stage = \"before\""}));
        reopened =
            load(run->session("first", "render", tracks.str(), kLength, {"stage = \"reopened\""}));
        printTable();
    }

    static void TearDownTestSuite()
    {
        reference.reset();
        run.reset();
    }

    static Render load(Records records)
    {
        Render r;
        for (const auto& c : allCases())
            for (int ch = 0; ch < c.channels; ++ch)
                r.audio[c.name()].push_back(cdvdaw::readWav(records.path("render", c.name(), ch)));
        r.records = std::move(records);
        return r;
    }

    static void printTable()
    {
        std::printf("\n%-22s %5s %9s %10s %10s %11s %10s\n", "track", "io", "peak dB", "tail dB",
                    "vs input", "reopened", "2nd sess.");
        for (const auto& c : allCases())
        {
            const auto& out = before.audio[c.name()];
            float peak = -400.0f, tail = -400.0f, dry = -400.0f, re = -400.0f, fr = -400.0f;
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const auto& y = out[size_t(ch)];
                peak = std::max(peak, peakDb(y, 0, y.size()));
                tail = std::max(tail, peakDb(y, y.size() - size_t(kRate / 2), y.size()));
                dry = std::max(dry, differenceDb(y, inputs[size_t(ch)],
                                                 size_t(kBypassSettledSeconds * kRate)));
                re = std::max(re, differenceDb(y, reopened.audio[c.name()][size_t(ch)]));
                fr = std::max(fr, differenceDb(y, fresh.audio[c.name()][size_t(ch)]));
            }
            const auto io = before.records.first("io", c.name());
            std::printf("%-22s %2s->%-2s %9.1f %10.1f %10.1f %11.1f %10.1f\n", c.name().c_str(),
                        io.size() > 2 ? io[2].c_str() : "?", io.size() > 3 ? io[3].c_str() : "?",
                        peak, tail, dry, re, fr);
        }
        std::printf("(dB figures are peaks; -400 means exactly zero: identical or silent)\n\n");
    }

    static inline std::unique_ptr<CindervaleAudioProcessor> reference;
    static inline std::unique_ptr<cdvdaw::ArdourRun> run;
    static inline std::vector<std::vector<float>> inputs;
    static inline Render before, fresh, reopened;
};

TEST_F(ArdourSession, EachTrackRunsTheRightChannelCount)
{
    for (const auto& c : allCases())
    {
        const auto io = before.records.first("io", c.name());
        ASSERT_EQ(io.size(), 4u) << c.name();
        EXPECT_EQ(io[2], std::to_string(c.channels)) << c.name() << " inputs";
        EXPECT_EQ(io[3], std::to_string(c.channels)) << c.name() << " outputs";
    }
}

TEST_F(ArdourSession, OutputIsFiniteAndAudible)
{
    for (const auto& c : allCases())
        for (const auto& y : before.audio[c.name()])
        {
            EXPECT_TRUE(allFinite(y)) << c.name();
            EXPECT_GT(peakDb(y, 0, y.size()), -30.0f) << c.name();
        }
}

TEST_F(ArdourSession, BypassPassesTheInputUnchanged)
{
    for (const auto& c : allCases())
    {
        if (c.setting != Setting::bypass)
            continue;
        // From the moment the bypass fade (15 ms) that starts every run is over.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT(differenceDb(before.audio[c.name()][size_t(ch)], inputs[size_t(ch)],
                                   size_t(kBypassSettledSeconds * kRate)),
                      -120.0f)
                << c.name() << " channel " << ch;
    }
}

TEST_F(ArdourSession, TailDecaysBelowMinus90dBWithinEightSeconds)
{
    for (const auto& c : allCases())
        for (const auto& y : before.audio[c.name()])
            EXPECT_LT(peakDb(y, y.size() - size_t(kRate / 2), y.size()), -90.0f) << c.name();
}

TEST_F(ArdourSession, ReopenedSessionRendersTheSame)
{
    for (const auto& c : allCases())
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(before.audio[c.name()][size_t(ch)], reopened.audio[c.name()][size_t(ch)])
                << c.name() << " channel " << ch;
}

TEST_F(ArdourSession, TwoFreshSessionsRenderTheSame)
{
    for (const auto& c : allCases())
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(before.audio[c.name()][size_t(ch)], fresh.audio[c.name()][size_t(ch)])
                << c.name() << " channel " << ch;
}

// What Ardour shows for each parameter: the default when the plug-in is added, the set value
// after setting it, the same after reopening.
TEST_F(ArdourSession, ArdourShowsThePluginsValues)
{
    for (const auto& c : allCases())
        if (c.setting != Setting::automated) // the automation sets what Ardour shows
            for (const auto& [stage, render, afterSetting] :
                 {std::tuple{"added", &before, false}, std::tuple{"before", &before, true},
                  std::tuple{"reopened", &reopened, true}})
            {
                const auto expected = expectedValues(c, *reference, afterSetting);
                std::map<std::string, float> shown;
                for (const auto& r : render->records.all("param"))
                    if (r.size() >= 7 && r[1] == stage && r[2] == c.name())
                    {
                        EXPECT_EQ(r[6], "true") << c.name() << " " << stage << ": " << r[4];
                        shown[r[4]] = std::stof(r[5]);
                    }
                for (const auto& [label, value] : expected)
                {
                    ASSERT_EQ(shown.count(label), 1u)
                        << c.name() << " " << stage << ": Ardour shows no control " << label;
                    EXPECT_NEAR(shown[label], value, 1e-4f)
                        << c.name() << " " << stage << ": " << label;
                }
            }
}

// Known limitation of the host: Ardour 7.3 fills a parameter's named points for LV2 (and
// LADSPA, Lua) plug-ins only, never for VST3, though our VST3 marks the preset as a list with
// the twelve names (tests/host/Vst3EntryTest.cpp checks that as a host sees it). So this
// checks the LV2 tracks.
TEST_F(ArdourSession, PresetShowsTheTwelveVoicingNames)
{
    const std::string presetLabel =
        reference->apvts.getParameter("preset")->getName(64).toStdString();
    for (const auto& c : allCases())
    {
        if (c.format != "LV2")
            continue;
        std::string presetIndex;
        for (const auto& r : before.records.all("param"))
            if (r.size() >= 5 && r[1] == "added" && r[2] == c.name() && r[4] == presetLabel)
                presetIndex = r[3];
        ASSERT_FALSE(presetIndex.empty()) << c.name();
        std::vector<std::string> names;
        for (const auto& r : before.records.all("points"))
            if (r.size() >= 5 && r[1] == "added" && r[2] == c.name() && r[3] == presetIndex)
            {
                std::stringstream points(r[4]);
                for (std::string point; std::getline(points, point, '|');)
                    names.push_back(point.substr(0, point.rfind('=')));
            }
        std::vector<std::string> expected(std::begin(cdv::kPresetNames),
                                          std::end(cdv::kPresetNames));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.name();
    }
}
// Each plug-in's factory presets are the twelve voicings, in their order, which Ardour holds
// under the names the editor gives them, and not as the user's own.
TEST_F(ArdourSession, ArdourListsTheTwelveVoicingsAsFactoryPresets)
{
    std::vector<std::string> expected;
    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
        expected.push_back(presetLabel(voicing));
    for (const auto& c : allCases())
    {
        std::vector<std::string> listed;
        for (const auto& r : before.records.all("preset"))
            if (r.size() == 5 && r[1] == c.name())
            {
                EXPECT_EQ(r[2], std::to_string(listed.size())) << c.name() << ": " << r[3];
                EXPECT_EQ(r[4], "false") << c.name() << ": " << r[3] << " is a user preset";
                listed.push_back(r[3]);
            }
        EXPECT_EQ(listed, expected) << c.name();
        if (c.setting == Setting::program || c.setting == Setting::programTweaked)
        {
            const auto loaded = before.records.first("loaded", c.name());
            ASSERT_EQ(loaded.size(), 4u) << c.name();
            EXPECT_EQ(loaded[2], presetLabel(kProgram));
            EXPECT_EQ(loaded[3], "false");
        }
    }
}

// Ardour's preset menus list each plug-in's factory presets 01 to 12, in voicing order, for
// both formats. Ardour sorts a plug-in's presets by label; its Lua API hands out the sorted list
// of an LV2 plug-in's presets (its plug-in information's), and for a VST3 the labels of the
// programs it holds, which are checked sorted as Ardour sorts them.
TEST_F(ArdourSession, PresetMenuListsTheVoicingsInOrder)
{
    std::vector<std::string> expected;
    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
        expected.push_back(presetLabel(voicing));
    std::map<std::string, std::vector<std::string>> shown; // per format, for the log
    for (const auto& c : allCases())
    {
        std::vector<std::string> menu;
        if (c.format == "LV2")
        {
            for (const auto& r : before.records.all("menu"))
                if (r.size() == 4 && r[1] == c.name() && r[3] == "false")
                    menu.push_back(r[2]);
        }
        else
        {
            for (const auto& r : before.records.all("preset"))
                if (r.size() == 5 && r[1] == c.name())
                    menu.push_back(r[3]);
            std::sort(menu.begin(), menu.end());
        }
        EXPECT_EQ(menu, expected) << c.name();
        shown[c.format] = menu;
    }
    for (const auto& [format, menu] : shown)
    {
        std::printf("Ardour's preset menu, %s:", format.c_str());
        for (const auto& label : menu)
            std::printf(" | %s", label.c_str());
        std::printf("\n");
    }
}

// A preset saved from Ardour's preset menu (an LV2 preset bundle in ~/.lv2) renders in
// cindervale-render, given as its .ttl file or its bundle folder, exactly as the same values
// given by hand; and the renderer refuses it once damaged.
TEST_F(ArdourSession, PresetSavedInArdourRendersAsTheSameValuesByHand)
{
    const TrackCase saver{"LV2", 2, Setting::values};
    const auto saved = before.records.first("saved", saver.name());
    ASSERT_EQ(saved.size(), 4u) << "Ardour saved no preset";
    EXPECT_EQ(saved[3], kSavedPreset);
    const juce::File ttl(pathOfFileUri(saved[2]));
    ASSERT_TRUE(ttl.existsAsFile()) << saved[2];
    const juce::File bundle = ttl.getParentDirectory();
    std::printf("Ardour saved \"%s\" as %s\n", kSavedPreset, ttl.getFullPathName().toRawUTF8());

    const juce::File folder(run->folder() + "/renderer");
    ASSERT_TRUE(folder.createDirectory());
    const auto take = folder.getChildFile("take.wav");
    {
        juce::AudioBuffer<float> audio(2, kLength);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom(ch, 0, inputs[size_t(ch)].data(), kLength);
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
            new juce::FileOutputStream(take), kRate, 2, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, kLength));
    }
    const auto render = [&](const std::string& out, std::vector<std::string> settings)
    {
        std::vector<std::string> args{take.getFullPathName().toStdString(),
                                      folder.getChildFile(out).getFullPathName().toStdString(),
                                      "--bits",
                                      "32",
                                      "--tail",
                                      "0",
                                      "--quiet"};
        args.insert(args.end(), settings.begin(), settings.end());
        std::string output;
        EXPECT_EQ(runRenderer(args, output), 0) << out << ": " << output;
        juce::MemoryBlock data;
        folder.getChildFile(out).loadFileAsData(data);
        return data;
    };
    std::vector<std::string> byHand{"--preset", std::to_string(kValuesPreset)};
    for (const auto& v : kValues)
        byHand.insert(byHand.end(),
                      {"--set", std::string(v.id) + "=" + juce::String(v.value).toStdString()});
    const auto expected = render("by-hand.wav", byHand);
    ASSERT_GT(expected.getSize(), 1000u);
    const auto fromFile = render("from-ttl.wav", {"--state", ttl.getFullPathName().toStdString()});
    const auto fromBundle =
        render("from-bundle.wav", {"--state", bundle.getFullPathName().toStdString()});
    EXPECT_TRUE(fromFile == expected) << "the preset's .ttl renders otherwise than by hand";
    EXPECT_TRUE(fromBundle == expected) << "the preset's bundle renders otherwise than by hand";
    EXPECT_FALSE(render("defaults.wav", {}) == expected) << "the values change nothing";
    std::printf("cindervale-render --state on the .ttl and on the bundle: %s as by hand\n",
                fromFile == expected && fromBundle == expected ? "identical" : "NOT identical");

    // Damaged: cut short in the middle of its text. Refused, naming the file; nothing written.
    const auto damaged = folder.getChildFile("damaged.ttl");
    juce::String text = ttl.loadFileAsString();
    ASSERT_TRUE(damaged.replaceWithText(text.substring(0, text.length() / 2)));
    std::string output;
    EXPECT_EQ(runRenderer({take.getFullPathName().toStdString(),
                           folder.getChildFile("never.wav").getFullPathName().toStdString(),
                           "--state", damaged.getFullPathName().toStdString()},
                          output),
              3)
        << output;
    EXPECT_NE(output.find(damaged.getFullPathName().toStdString()), std::string::npos) << output;
    EXPECT_FALSE(folder.getChildFile("never.wav").exists());
}

// Loading a factory preset by its name, after other values were set, sounds exactly as setting
// the preset's values by hand. (ArdourShowsThePluginsValues checks the values Ardour shows
// after the load, and after reopening the session.)
TEST_F(ArdourSession, FactoryPresetRendersAsItsSettingsByHand)
{
    for (const auto& [format, channels] : {std::pair{"VST3", 2}, {"LV2", 2}, {"LV2", 1}})
    {
        const TrackCase loaded{format, channels, Setting::program};
        const TrackCase byHand{format, channels, Setting::programByHand};
        const auto& a = before.audio[loaded.name()];
        const auto& b = before.audio[byHand.name()];
        ASSERT_EQ(a.size(), size_t(channels)) << loaded.name();
        ASSERT_EQ(b.size(), size_t(channels)) << byHand.name();
        for (size_t ch = 0; ch < size_t(channels); ++ch)
        {
            std::printf("%s vs %s, channel %zu: difference %.1f dB\n", loaded.name().c_str(),
                        byHand.name().c_str(), ch, differenceDb(a[ch], b[ch]));
            EXPECT_EQ(a[ch], b[ch]) << loaded.name() << " channel " << ch;
        }
        // Not the values set before the preset: those sound otherwise.
        const auto& values = before.audio[TrackCase{format, channels, Setting::values}.name()];
        EXPECT_GT(differenceDb(a[0], values[0]), -60.0f) << loaded.name();
    }
}

// Ardour shows its log to the user, who looks there for real faults: setting, automating,
// saving and reopening leave nothing in it.
TEST_F(ArdourSession, TheLogStaysClean)
{
    // Ardour's own notice at every session load when no General MIDI synth is installed; it
    // has nothing to do with the plug-ins.
    const std::string ardoursOwn = "Falling back to Reasonable Synth for Midi Audition";
    std::string shown;
    for (const auto& line : run->logProblems())
        if (line.find(ardoursOwn) == std::string::npos)
            shown += line + "\n";
    EXPECT_TRUE(shown.empty()) << shown;
}
} // namespace
