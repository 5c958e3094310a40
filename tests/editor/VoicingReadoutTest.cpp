/*
 * Checks cdvui::voicingReadout, which turns a preset index into two reverb lines and two delay
 * lines of text. Also checks cdvui::reverbDecaySeconds, which turns a comb feedback amount into a
 * decay time. Expected lines are written with '~' marking each separator, which is expanded before
 * comparison. Out-of-range presets and feedback values must give the results at the table's ends
 * and at 0 and 1.
 */
#include "editor/VoicingReadout.h"

#include <gtest/gtest.h>

namespace
{
// The separator placed between items on every readout line, built from UTF-8 bytes and padded by
// two spaces on each side.
const juce::String dot = juce::String::fromUTF8("  \xc2\xb7  ");

struct ReadoutCase
{
    int preset;
    const char* reverb1;
    const char* reverb2;
    const char* delay1;
    const char* delay2;
};

TEST(VoicingReadout, ReverbAndDelayLinesOfTheVoicing)
{
    const ReadoutCase cases[] = {
        {0, "Decay 1.5 s~Pre-delay 12 ms", "Damping 45%~Width 80%", "1/8 | 1/8.~Tempo sync~Tape",
         "Feedback 18%~Ping-pong 0%"},
        {5, "Decay 6.0 s~Pre-delay 40 ms", "Damping 35%~Width 100%", "1/4 | 1/4.~Tempo sync~Tape",
         "Feedback 38%~Ping-pong 50%"},
        {11, "Decay 1.0 s~Pre-delay 0 ms", "Damping 50%~Width 50%", "1/16 | 1/16~Tempo sync~Tape",
         "Feedback 8%~Ping-pong 0%"},
    };
    // Expands each '~' into the separator, e.g. "Damping 45%~Width 80%" becomes "Damping 45%", the
    // separator, then "Width 80%".
    const auto withDots = [](const char* s) { return juce::String(s).replace("~", dot); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        const auto r = cdvui::voicingReadout(c.preset);
        EXPECT_EQ(r.reverbLine1, withDots(c.reverb1));
        EXPECT_EQ(r.reverbLine2, withDots(c.reverb2));
        EXPECT_EQ(r.delayLine1, withDots(c.delay1));
        EXPECT_EQ(r.delayLine2, withDots(c.delay2));
    }
}

TEST(VoicingReadout, DecayTimeOfTheCombFeedback)
{
    EXPECT_NEAR(cdvui::reverbDecaySeconds(0.3f), 0.99932f, 1e-4f);
    // Below zero the value of zero feedback is used; above one, that of one.
    EXPECT_FLOAT_EQ(cdvui::reverbDecaySeconds(-0.5f), cdvui::reverbDecaySeconds(0.0f));
    EXPECT_FLOAT_EQ(cdvui::reverbDecaySeconds(3.0f), cdvui::reverbDecaySeconds(1.0f));
    EXPECT_NEAR(cdvui::reverbDecaySeconds(0.0f), 0.68181f, 1e-4f);
}

TEST(VoicingReadout, PresetIndexIsLimitedToTheTable)
{
    // Index -3 must read like preset 0 and index 40 like preset 11, the highest index the cases
    // above use.
    EXPECT_EQ(cdvui::voicingReadout(-3).reverbLine1, cdvui::voicingReadout(0).reverbLine1);
    EXPECT_EQ(cdvui::voicingReadout(40).delayLine1, cdvui::voicingReadout(11).delayLine1);
}
} // namespace
