/*
 * Pins the editor's layout rectangles at fixed window sizes. Each LayoutCase names one size and
 * one key of EditorTestAccess::layout. The parameterised suite builds a fresh rig for each case,
 * resizes it, and compares that single rectangle exactly. Further tests check the opening size,
 * the constrainer's aspect and limits, and that the look-and-feel scale and the slider text boxes
 * follow the width.
 */
#include "EditorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
struct LayoutCase
{
    int width, height;
    const char* name;
    juce::Rectangle<int> expected;
};

// Lets gtest print a case as "WIDTHxHEIGHT name" in failure messages and parameter listings
// instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const LayoutCase& c)
{
    return os << c.width << "x" << c.height << " " << c.name;
}

// The full table at the default size, and the stated rectangles at the two limits.
const LayoutCase kLayoutCases[] = {
    {1060, 640, "headerArea", {18, 18, 1024, 62}},
    {1060, 640, "bypassToggle", {918, 32, 124, 34}},
    {1060, 640, "presetBox", {400, 30, 380, 38}},
    {1060, 640, "cleanPanel", {18, 94, 210, 506}},
    {1060, 640, "enhancePanel", {242, 94, 498, 506}},
    {1060, 640, "spatialPanel", {754, 94, 288, 506}},
    {1060, 640, "ns1TitleArea", {34, 146, 178, 24}},
    {1060, 640, "ns1Slider", {64, 170, 102, 366}},
    {1060, 640, "cleanMeter", {168, 181, 14, 322}},
    {1060, 640, "attenLabelArea", {154, 514, 42, 22}},
    {1060, 640, "autoButton", {34, 548, 178, 32}},
    {1060, 640, "qualityTitleArea", {258, 146, 150, 24}},
    {1060, 640, "qualitySlider", {274, 170, 102, 406}},
    {1060, 640, "harmonicsMeter", {378, 181, 14, 362}},
    {1060, 640, "harmLabelArea", {364, 554, 42, 22}},
    {1060, 640, "aggressionTitleArea", {418, 146, 153, 24}},
    {1060, 640, "aggressionSlider", {418, 191, 153, 179}},
    {1060, 640, "levelerTitleArea", {571, 146, 153, 24}},
    {1060, 640, "levelerSlider", {571, 191, 153, 179}},
    {1060, 640, "outputTitleArea", {418, 397, 128, 24}},
    {1060, 640, "outputSlider", {418, 425, 128, 154}},
    {1060, 640, "meterLabelAreas0", {556, 430, 168, 20}},
    {1060, 640, "meterLabelAreas1", {556, 470, 168, 20}},
    {1060, 640, "meterLabelAreas2", {556, 510, 168, 20}},
    {1060, 640, "reductionMeter", {556, 450, 168, 11}},
    {1060, 640, "inputMeter", {556, 490, 168, 11}},
    {1060, 640, "outputMeter", {556, 530, 168, 11}},
    {1060, 640, "reverbSection", {770, 150, 256, 211}},
    {1060, 640, "delaySection", {770, 373, 256, 211}},
    {1060, 640, "reverbToggle", {784, 164, 220, 30}},
    {1060, 640, "reverbInfoArea", {784, 202, 228, 40}},
    {1060, 640, "reverbMixSlider", {784, 278, 228, 44}},
    {1060, 640, "delayToggle", {784, 387, 220, 30}},
    {1060, 640, "delayInfoArea", {784, 425, 228, 40}},
    {1060, 640, "delayMixSlider", {784, 501, 228, 44}},
    {795, 480, "headerArea", {14, 14, 767, 46}},
    {795, 480, "presetBox", {300, 23, 285, 28}},
    {795, 480, "autoButton", {26, 411, 133, 24}},
    {795, 480, "reverbMixSlider", {587, 207, 172, 33}},
    {1696, 1024, "headerArea", {29, 29, 1638, 99}},
    {1696, 1024, "presetBox", {640, 48, 608, 61}},
    {1696, 1024, "outputSlider", {669, 680, 205, 247}},
};

class EditorLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(EditorLayout, BoundsOfTheLiveComponents)
{
    const auto& c = GetParam();
    EditorRig rig;
    rig.editor->setSize(c.width, c.height);
    const auto layout = EditorTestAccess::layout(*rig.editor);
    // Checking the count first turns a key missing from the layout map into a plain assertion
    // failure, before at() could throw.
    ASSERT_EQ(layout.count(c.name), 1u);
    // Streaming the actual rectangle prints its values beside the expected case when the two
    // differ.
    EXPECT_EQ(layout.at(c.name), c.expected) << layout.at(c.name).toString();
}

// ValuesIn creates one test per array element, so each added row becomes its own named test.
INSTANTIATE_TEST_SUITE_P(Sizes, EditorLayout, ::testing::ValuesIn(kLayoutCases));

TEST(EditorWindow, OpensAtTheDefaultSizeWithFixedAspectAndLimits)
{
    EditorRig rig;
    ASSERT_NE(rig.editor, nullptr);
    EXPECT_EQ(rig.editor->getWidth(), 1060);
    EXPECT_EQ(rig.editor->getHeight(), 640);
    EXPECT_TRUE(rig.editor->isResizable());

    auto* constrainer = rig.editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1.65625);
    EXPECT_EQ(constrainer->getMinimumWidth(), 795);
    EXPECT_EQ(constrainer->getMinimumHeight(), 480);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1696);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1024);

    // The look-and-feel follows the width on every layout pass.
    EXPECT_FLOAT_EQ(EditorTestAccess::lookAndFeelScale(*rig.editor), 1.0f);
    rig.editor->setSize(1696, 1024);
    // 1696 is 1.6 times the 1060 default width, and the scale equals that ratio after the resize's
    // layout pass.
    EXPECT_FLOAT_EQ(EditorTestAccess::lookAndFeelScale(*rig.editor), 1.6f);
}

TEST(EditorWindow, TextBoxesScaleWithTheLayout)
{
    EditorRig rig;
    rig.editor->setSize(1696, 1024);
    // Sliders are found by parameter ID through the editor's own table, so these are the live
    // controls; an ID without a slider throws.
    auto& ns1 = EditorTestAccess::slider(*rig.editor, "ns1");
    auto& output = EditorTestAccess::slider(*rig.editor, "output");
    auto& mix = EditorTestAccess::slider(*rig.editor, "reverb_mix");
    EXPECT_EQ(ns1.getTextBoxWidth(), 134); // R(84) at s = 1.6
    EXPECT_EQ(ns1.getTextBoxHeight(), 35);
    EXPECT_EQ(output.getTextBoxWidth(), 160);
    EXPECT_EQ(mix.getTextBoxWidth(), 106);
    // At every size the mix slider keeps its box to the right, and the box is editable, so typed
    // values go through it.
    EXPECT_EQ(mix.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_TRUE(mix.isTextBoxEditable());
}
} // namespace
