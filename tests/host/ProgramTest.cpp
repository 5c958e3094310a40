// The factory programs as a host built on the framework lists and loads them. (The VST3's;
// the VST3 interfaces as Ardour reads them are in Vst3EntryTest.cpp.)
#include "PluginHost.h"

#include "engine/FactoryPresets.h"
#include "engine/Voicings.h"

#include <string>

using namespace cdvhost;

namespace
{

// The voicing as the editor's box names it ("01. Classic Acoustic").
std::string programName(int program)
{
    return cdv::voicingLabel(program);
}

// After other values were set, a program makes the same sound as its settings made by hand:
// the voicing, its AUTO clean-up amount, every other parameter at its default.
TEST(ProgramTest, Vst3ListsTheTwelveVoicingsAndLoadsEach)
{
    auto random = testRandom();
    const Signal input = noise(2, 8 * 512, 0.3f, random);
    {
        auto plugin = loadPlugin(PluginKind::vst3);
        ASSERT_EQ(plugin->getNumPrograms(), 12);
        for (int program = 0; program < 12; ++program)
            EXPECT_EQ(plugin->getProgramName(program).toStdString(), programName(program));
    }
    for (int program = 0; program < 12; ++program)
    {
        SCOPED_TRACE(programName(program));
        auto byProgram = loadPlugin(PluginKind::vst3);
        auto byHand = loadPlugin(PluginKind::vst3);
        for (auto* plugin : {byProgram.get(), byHand.get()})
        {
            setPlain(*plugin, qualityIndex, 90.0f);
            setPlain(*plugin, ns1Index, 30.0f);
            setPlain(*plugin, reverbOnIndex, 0.0f);
            setPlain(*plugin, outputIndex, -12.0f);
            setPlain(*plugin, presetIndex, float(program == 11 ? 0 : 11));
            settle(*plugin);
        }

        byProgram->setCurrentProgram(program);
        settle(*byProgram);
        EXPECT_EQ(byProgram->getCurrentProgram(), program);

        for (int i = 0; i < kNumParameters; ++i)
            setPlain(*byHand, i, kParameters[i].defaultValue);
        setPlain(*byHand, presetIndex, float(program));
        setPlain(*byHand, ns1Index, cdv::autoNs1Percent(program));
        settle(*byHand);

        const Signal programmed = process(*byProgram, input, {512});
        const Signal handSet = process(*byHand, input, {512});
        ASSERT_TRUE(allFinite(programmed));
        EXPECT_GT(rms(programmed), 0.001f);
        EXPECT_EQ(firstDifference(programmed, handSet), -1);
    }
}

} // namespace
