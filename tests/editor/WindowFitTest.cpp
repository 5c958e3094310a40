/*
 * Checks how the editor fits its fixed-proportion interface into windows of any shape.
 * cdvui::fittedContent gives the largest rectangle with the interface's proportions, centred in
 * the window. The tests compare that result with worked sizes. They compare a resized editor's
 * layout with a reference editor sized to the fitted rectangle. They sample a rendered snapshot
 * for background in the spare bands and for each panel's accent dot. They also check the
 * constrainer limits, the tooltip window and the native platform caption.
 */
#include "EditorTestAccess.h"

#include "editor/ContentFit.h"
#include "editor/NativeTarget.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace
{
// Returns the first direct child of the requested type, or null; grandchildren are not searched.
template <typename Child> Child* findChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* match = dynamic_cast<Child*>(child))
            return match;
    return nullptr;
}

struct FitCase
{
    int width, height;
    juce::Rectangle<int> expected;
};

TEST(WindowFit, InterfaceTakesTheLargestRectangleOfItsProportionsCentred)
{
    // Worked cases at ratio 1060/640: 1400 wide needs 1400*640/1060 ≈ 845 rows, and the 55 spare
    // rows put y at 27. A height of 690 needs ≈ 1143 columns, and the 457 spare columns put x at
    // 228. Sizes outside the editor's limits still fit, and 1061x640 keeps a 1060-wide interface
    // at x 0.
    const FitCase cases[] = {
        {1060, 640, {0, 0, 1060, 640}},
        {795, 480, {0, 0, 795, 480}},
        {1696, 1024, {0, 0, 1696, 1024}},
        {1400, 900, {0, 27, 1400, 845}},
        {1600, 690, {228, 0, 1143, 690}},
        {795, 1024, {0, 272, 795, 480}},
        {1696, 480, {450, 0, 795, 480}},
        {1061, 640, {0, 0, 1060, 640}},
        {1, 1, {0, 0, 1, 1}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cdvui::fittedContent({c.width, c.height}), c.expected)
            << c.width << "x" << c.height;
    // A window that does not start at the origin keeps its offset.
    EXPECT_EQ(cdvui::fittedContent({10, 20, 1400, 900}), juce::Rectangle<int>(10, 47, 1400, 845));
}

// Any window shape lays the interface out exactly as a window of the fitted size would,
// moved to the fitted rectangle: nothing reaches past the window's edges.
TEST(WindowFit, AnyShapeShowsTheWholeInterface)
{
    const std::pair<int, int> shapes[] = {{1400, 900}, {1600, 690}, {795, 1024}, {1696, 480}};
    for (const auto& [width, height] : shapes)
    {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const auto content = cdvui::fittedContent({width, height});
        // The reference rig is sized to exactly the fitted rectangle, so its layout is the
        // unshifted interface. Every rectangle in the odd-shaped rig must equal that layout moved
        // by the fit's offset.
        EditorRig reference;
        reference.editor->setSize(content.getWidth(), content.getHeight());
        const auto expected = EditorTestAccess::layout(*reference.editor);

        EditorRig rig;
        rig.editor->setSize(width, height);
        // The editor itself fills the whole window; only its content is fitted inside it.
        EXPECT_EQ(rig.editor->getBounds(), juce::Rectangle<int>(width, height));
        for (const auto& [name, bounds] : EditorTestAccess::layout(*rig.editor))
        {
            EXPECT_EQ(bounds, expected.at(name).translated(content.getX(), content.getY())) << name;
            EXPECT_TRUE(rig.editor->getLocalBounds().contains(bounds)) << name;
        }
    }
}

// The room beside the fitted interface shows the panel's background; the interface itself
// (its panels' accent dots) sits where the fit puts it.
TEST(WindowFit, SpareRoomShowsTheBackground)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> spare;
    };
    // From the fit above, 1400x900 leaves rows 872..899 below the interface and the case samples
    // the last 27 of them from y 873. 1600x690 leaves columns 0..227 to the left.
    const Case cases[] = {{1400, 900, {0, 873, 1400, 27}}, {1600, 690, {0, 0, 228, 690}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EditorRig rig;
        rig.editor->setSize(c.width, c.height);
        const auto image = rig.editor->createComponentSnapshot(rig.editor->getLocalBounds());
        // The snapshot is also saved as a PNG in the artefact directory for inspection. The file
        // is deleted first because a JUCE FileOutputStream writes after any existing content.
        const auto dir = juce::File(CINDERVALE_ARTEFACT_DIR);
        dir.createDirectory();
        const auto file = dir.getChildFile("editor-fit-" + juce::String(c.width) + "x" +
                                           juce::String(c.height) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);

        // Between the background gradient's two ends, channel by channel.
        const juce::Colour top(0xff15171b), bottom(0xff0c0d10);
        // The corner grip (drawn over the bottom right corner) is no part of the background.
        const auto* grip = findChild<juce::ResizableCornerComponent>(*rig.editor);
        const auto gripArea = grip != nullptr ? grip->getBounds() : juce::Rectangle<int>();
        int foreign = 0;
        for (int y = c.spare.getY(); y < c.spare.getBottom(); ++y)
            for (int x = c.spare.getX(); x < c.spare.getRight(); ++x)
            {
                if (gripArea.contains(x, y))
                    continue;
                const auto p = image.getPixelAt(x, y);
                // The top colour is the brighter end on every channel, so a pixel is foreign when
                // any channel lies more than 2 above the top or more than 2 below the bottom.
                if (p.getRed() > top.getRed() + 2 || p.getRed() + 2 < bottom.getRed() ||
                    p.getGreen() > top.getGreen() + 2 || p.getGreen() + 2 < bottom.getGreen() ||
                    p.getBlue() > top.getBlue() + 2 || p.getBlue() + 2 < bottom.getBlue())
                    ++foreign;
            }
        EXPECT_EQ(foreign, 0);

        const auto layout = EditorTestAccess::layout(*rig.editor);
        // Scale of the fitted interface against the 1060-wide default, e.g. 1143/1060 ≈ 1.078 for
        // 1600x690. The dot is sampled 19 by 18 default pixels from the panel's corner, multiplied
        // by this scale.
        const float s =
            static_cast<float>(cdvui::fittedContent({c.width, c.height}).getWidth()) / 1060.0f;
        for (const auto& [panel, accent] : kPanelAccents)
        {
            const auto r = layout.at(panel);
            const auto dot = image.getPixelAt(r.getX() + juce::roundToInt(19.0f * s),
                                              r.getY() + juce::roundToInt(18.0f * s));
            // A summed channel distance under 60 accepts a colour near the accent rather than
            // requiring an exact match.
            EXPECT_LT(std::abs(dot.getRed() - accent.getRed()) +
                          std::abs(dot.getGreen() - accent.getGreen()) +
                          std::abs(dot.getBlue() - accent.getBlue()),
                      60)
                << panel << " " << dot.toDisplayString(false);
        }
    }
}

// The editor keeps its proportions within its limits and offers a corner grip; a host that
// sizes the window itself lifts both (the LV2 editor, tests/lv2/Lv2UiTest.cpp).
TEST(WindowFit, SizingKeepsTheProportions)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(1060, 640));
    EXPECT_TRUE(editor.isResizable());
    EXPECT_NE(findChild<juce::ResizableCornerComponent>(editor), nullptr);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // 1.65625 is 1060/640, the default size's ratio. The limits 795x480 and 1696x1024 are 0.75 and
    // 1.6 times the default size.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1.65625);
    EXPECT_EQ(constrainer->getMinimumWidth(), 795);
    EXPECT_EQ(constrainer->getMinimumHeight(), 480);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1696);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1024);
    // 1400x900 is not at the ratio, so the constrainer adjusts it; any result within 0.01 of the
    // ratio passes.
    editor.setBoundsConstrained({1400, 900});
    EXPECT_NEAR(double(editor.getWidth()) / editor.getHeight(), 1.65625, 0.01);
    EXPECT_TRUE(
        editor.getLocalBounds().contains(EditorTestAccess::layout(editor).at("bypassToggle")));
}

// The tooltips set on controls appear: the editor owns the window that shows them.
TEST(EditorTooltips, AutoButtonTooltipIsShown)
{
    EditorRig rig;
    auto* tooltips = findChild<juce::TooltipWindow>(*rig.editor);
    ASSERT_NE(tooltips, nullptr);
    auto& autoButton = EditorTestAccess::autoButton(*rig.editor);
    const juce::String tip = "Sets NS1 to the recommended clean-up point for this preset. "
                             "Click again to return to 0%.";
    EXPECT_EQ(autoButton.getTooltip(), tip);

    // displayTip takes a screen position, hence localPointToGlobal; the shown tip must then lie
    // inside the editor's bounds.
    tooltips->displayTip(rig.editor->localPointToGlobal(autoButton.getBounds().getCentre()), tip);
    EXPECT_TRUE(tooltips->isVisible());
    EXPECT_TRUE(rig.editor->getLocalBounds().contains(tooltips->getBounds()));
    tooltips->hideTip();
}

// The footer names the platform the build runs on natively: the machine running this test.
TEST(EditorFooter, NamesTheNativePlatform)
{
    // uname fills sysname and machine, e.g. "Linux" and "x86_64", and that pair selects the
    // expected caption.
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    const std::string system = machine.sysname, cpu = machine.machine;
    struct Case
    {
        const char* system;
        const char* cpu;
        const char* caption;
    };
    const Case cases[] = {
        {"Linux", "x86_64", "LINUX X86-64 NATIVE"},    {"Linux", "aarch64", "LINUX ARM64 NATIVE"},
        {"Darwin", "arm64", "APPLE SILICON NATIVE"},   {"Darwin", "x86_64", "MACOS X86-64 NATIVE"},
        {"FreeBSD", "amd64", "FREEBSD X86-64 NATIVE"},
    };
    bool known = false;
    for (const auto& c : cases)
        if (system == c.system && cpu == c.cpu)
        {
            known = true;
            EXPECT_STREQ(cdvui::kNativeTarget, c.caption);
        }
    // On a system and CPU pair missing from the table, the test is skipped rather than failed.
    if (!known)
        GTEST_SKIP() << "no expected caption for " << system << " " << cpu;
}
} // namespace
