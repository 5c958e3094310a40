/*
 * Tests the editor's AUTO button, which sets NS1 to an amount that depends on the preset. A click
 * arms it at that amount and a second click resets NS1 to 0 and disarms. While armed, a preset
 * change from the host moves NS1 on the editor's next tick, and moving NS1 by more than 0.6 hands
 * control back. A freshly opened editor starts disarmed. All state is reached through EditorRig
 * and EditorTestAccess.
 */
#include "EditorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
void click(EditorRig& rig)
{
    auto& button = EditorTestAccess::autoButton(*rig.editor);
    // A missing handler fails the test, but this ASSERT returns only from this helper.
    ASSERT_TRUE(button.onClick);
    button.onClick();
}

juce::String autoText(EditorRig& rig)
{
    return EditorTestAccess::autoButton(*rig.editor).getButtonText();
}

TEST(AutoButton, ArmsAtTheVoicingAmountAndResetsToZero)
{
    EditorRig rig;
    rig.setParameter("preset", 11.0f);
    auto& button = EditorTestAccess::autoButton(*rig.editor);
    EXPECT_EQ(autoText(rig), "AUTO-TARGET");
    EXPECT_FALSE(button.getToggleState());

    click(rig);
    EXPECT_EQ(rig.raw("ns1"), 65.0f);
    EXPECT_DOUBLE_EQ(EditorTestAccess::slider(*rig.editor, "ns1").getValue(), 65.0);
    EXPECT_EQ(autoText(rig), "AUTO  65%  (RESET)");
    EXPECT_TRUE(button.getToggleState());
    // Clicking never toggles the button by itself; only the AUTO state does.
    EXPECT_FALSE(button.getClickingTogglesState());

    click(rig);
    EXPECT_EQ(rig.raw("ns1"), 0.0f);
    EXPECT_EQ(autoText(rig), "AUTO-TARGET");
    EXPECT_FALSE(button.getToggleState());
}

TEST(AutoButton, AmountsOfEveryVoicing)
{
    // Indexed by the preset parameter's value, from 0 to 11; preset 11 arms at 65.
    const float expected[12] = {40, 35, 40, 45, 35, 45, 55, 55, 60, 50, 55, 65};
    EditorRig rig;
    for (int preset = 0; preset < 12; ++preset)
    {
        rig.setParameter("preset", static_cast<float>(preset));
        click(rig);
        EXPECT_EQ(rig.raw("ns1"), expected[preset]) << "preset " << preset;
        // The second click resets NS1 and disarms, so each preset starts from the same state.
        click(rig);
    }
}

TEST(AutoButton, ArmedAutoFollowsAPresetChangeFromTheHostWithinOneTick)
{
    EditorRig rig;
    click(rig);
    // The rig's default preset arms at 40.
    EXPECT_EQ(rig.raw("ns1"), 40.0f);

    rig.setParameter("preset", 11.0f);
    // The host's change takes effect only when the editor ticks.
    EditorTestAccess::tick(*rig.editor);
    EXPECT_TRUE(EditorTestAccess::autoArmed(*rig.editor));
    EXPECT_EQ(rig.raw("ns1"), 65.0f);
    EXPECT_EQ(autoText(rig), "AUTO  65%  (RESET)");

    // The fader dragged to 64 hands control back.
    EditorTestAccess::slider(*rig.editor, "ns1").setValue(64.0, juce::sendNotificationSync);
    EditorTestAccess::tick(*rig.editor);
    EXPECT_FALSE(EditorTestAccess::autoArmed(*rig.editor));
    EXPECT_EQ(autoText(rig), "AUTO-TARGET");
    EXPECT_EQ(rig.raw("ns1"), 64.0f);
}

TEST(AutoButton, DisarmedAutoIgnoresPresetChanges)
{
    EditorRig rig;
    // NS1 is set while disarmed, and this value must survive the preset change.
    rig.setParameter("ns1", 12.0f);
    rig.setParameter("preset", 11.0f);
    EditorTestAccess::tick(*rig.editor);
    EXPECT_EQ(rig.raw("ns1"), 12.0f);
    EXPECT_EQ(autoText(rig), "AUTO-TARGET");
}

TEST(AutoButton, MovingNs1ByMoreThanSixTenthsDisarms)
{
    // Armed at 65, values within 0.6 of it stay armed (65.6, 64.4), while 65.7, 64.3 and beyond
    // disarm.
    const struct
    {
        float ns1;
        bool staysArmed;
    } cases[] = {{65.0f, true},  {65.6f, true},  {64.4f, true}, {65.7f, false},
                 {64.3f, false}, {64.0f, false}, {0.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ns1);
        EditorRig rig;
        rig.setParameter("preset", 11.0f);
        click(rig);
        // Ticks once so that the armed state is settled before NS1 is moved.
        EditorTestAccess::tick(*rig.editor);
        ASSERT_TRUE(EditorTestAccess::autoArmed(*rig.editor));

        rig.setParameter("ns1", c.ns1);
        EditorTestAccess::tick(*rig.editor);
        EXPECT_EQ(EditorTestAccess::autoArmed(*rig.editor), c.staysArmed);
        EXPECT_EQ(autoText(rig), c.staysArmed ? "AUTO  65%  (RESET)" : "AUTO-TARGET");
        EXPECT_EQ(EditorTestAccess::autoButton(*rig.editor).getToggleState(), c.staysArmed);
    }
}

TEST(AutoButton, NewEditorStartsDisarmedAndNs1KeepsItsValue)
{
    EditorRig rig;
    rig.setParameter("preset", 11.0f);
    click(rig);
    ASSERT_TRUE(EditorTestAccess::autoArmed(*rig.editor));

    // The new editor does not inherit the old one's armed state, but NS1 keeps the value it was
    // armed at.
    rig.open();
    EXPECT_FALSE(EditorTestAccess::autoArmed(*rig.editor));
    EXPECT_EQ(autoText(rig), "AUTO-TARGET");
    EXPECT_EQ(rig.raw("ns1"), 65.0f);

    // A preset change before the first tick of the new editor leaves NS1 alone.
    rig.setParameter("preset", 0.0f);
    EditorTestAccess::tick(*rig.editor);
    EXPECT_EQ(rig.raw("ns1"), 65.0f);
}
} // namespace
