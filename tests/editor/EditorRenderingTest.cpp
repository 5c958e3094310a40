#include "EditorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
juce::File artefactDir()
{
    return juce::File(CINDERVALE_ARTEFACT_DIR);
}

juce::Image paintAt(EditorRig& rig, int width, int height)
{
    rig.editor->setSize(width, height);
    return rig.editor->createComponentSnapshot(rig.editor->getLocalBounds(), true, 1.0f);
}

// Keeps a rendering as a PNG in the build tree for people to look at.
void save(const juce::Image& image, const juce::String& name)
{
    const auto dir = artefactDir();
    dir.createDirectory();
    const auto file = dir.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

bool near(juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs(actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs(actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs(actual.getBlue() - expected.getBlue()) <= tolerance;
}

int brightPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.55f)
                ++count;
    return count;
}

class EditorRendering : public ::testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P(EditorRendering, DrawsBackgroundPanelsAndText)
{
    const auto [width, height] = GetParam();
    const float s = static_cast<float>(width) / 1060.0f;
    EditorRig rig;
    rig.setParameter("quality", 60.0f);
    // Live state: AUTO armed and the meters fed for a few ticks.
    EditorTestAccess::autoButton(*rig.editor).onClick();
    cdv::EngineMeters snapshot;
    snapshot.cleanReductionDb = 12.0f;
    snapshot.gainReductionDb = 4.0f;
    snapshot.harmonicsLevel = 0.4f;
    snapshot.inputLevelDb = -18.0f;
    snapshot.outputLevelDb = -14.0f;
    rig.processor.meterSnapshot.store(snapshot);
    EditorTestAccess::tick(*rig.editor, 10);
    const auto image = paintAt(rig, width, height);
    save(image, "editor-" + juce::String(width) + "x" + juce::String(height));
    ASSERT_EQ(image.getWidth(), width);
    ASSERT_EQ(image.getHeight(), height);

    // Background: a dark vertical gradient, with a faint cyan glow at the top centre.
    const auto top = image.getPixelAt(2, 2);
    const auto bottom = image.getPixelAt(2, height - 3);
    EXPECT_TRUE(near(top, juce::Colour(0xff15171b), 3)) << top.toDisplayString(false);
    EXPECT_TRUE(near(bottom, juce::Colour(0xff0c0d10), 3)) << bottom.toDisplayString(false);
    EXPECT_GT(top.getBrightness(), bottom.getBrightness());
    EXPECT_GT(image.getPixelAt(width / 2, 2).getBlue(), top.getBlue() + 5);

    // Each panel's title dot is drawn in its accent.
    const auto layout = EditorTestAccess::layout(*rig.editor);
    for (const auto& [panel, accent] : kPanelAccents)
    {
        const auto r = layout.at(panel);
        const auto dot = image.getPixelAt(r.getX() + juce::roundToInt(19.0f * s),
                                          r.getY() + juce::roundToInt(18.0f * s));
        EXPECT_TRUE(near(dot, accent, 40)) << panel << " " << dot.toDisplayString(false);
    }

    // The violet value bar of the quality fader is lit.
    const auto quality = layout.at("qualitySlider");
    int violet = 0;
    for (int y = quality.getY(); y < quality.getBottom(); ++y)
        if (near(image.getPixelAt(quality.getCentreX(), y), juce::Colour(0xff8f5cff), 30))
            ++violet;
    EXPECT_GT(violet, 5);

    // The input meter's bar is lit in green up to about 70 %, dark beyond.
    const auto input = layout.at("inputMeter");
    const int midY = input.getCentreY();
    EXPECT_GT(image.getPixelAt(input.getX() + input.getWidth() * 6 / 10 + 1, midY).getGreen(), 150);
    EXPECT_LT(image.getPixelAt(input.getX() + input.getWidth() * 9 / 10 + 1, midY).getBrightness(),
              0.1f);

    // Text was rendered: the product name in the header and the footer line.
    const auto header = layout.at("headerArea");
    EXPECT_GT(brightPixels(image, {header.getX(), header.getY() + juce::roundToInt(24.0f * s),
                                   juce::roundToInt(360.0f * s), juce::roundToInt(34.0f * s)}),
              static_cast<int>(150 * s * s));
    const int footer = juce::roundToInt(30.0f * s);
    int footerText = 0;
    for (int y = height - footer; y < height; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.3f)
                ++footerText;
    EXPECT_GT(footerText, 50);
}

INSTANTIATE_TEST_SUITE_P(DefaultMinimumMaximum, EditorRendering,
                         ::testing::Values(std::make_pair(1060, 640), std::make_pair(795, 480),
                                           std::make_pair(1696, 1024)));

// The read-outs follow the preset: a host change repaints the right panel with new text.
TEST(EditorRendering, ReadoutsFollowThePreset)
{
    EditorRig rig;
    const auto area = EditorTestAccess::layout(*rig.editor).at("delayInfoArea");
    const auto before = paintAt(rig, 1060, 640).getClippedImage(area).createCopy();
    rig.setParameter("preset", 11.0f);
    EditorTestAccess::tick(*rig.editor);
    const auto after = rig.editor->createComponentSnapshot(area, true, 1.0f);

    int differing = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
                ++differing;
    EXPECT_GT(differing, 20);
}
} // namespace

namespace
{
struct ArcCase
{
    const char* id;
    float value;
    bool lit;
};

// The value arc starts at twelve o'clock on the bipolar aggression knob and at the start of
// the travel on the others; a knob sitting on its origin shows no arc.
TEST(EditorRendering, KnobValueArcStartsAtItsOrigin)
{
    const ArcCase cases[] = {
        {"aggression", 50.0f, false}, {"aggression", 10.0f, true}, {"aggression", 90.0f, false},
        {"leveler", 0.0f, false},     {"leveler", 40.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.value));
        EditorRig rig;
        rig.setParameter(c.id, c.value);
        const auto image = paintAt(rig, 1060, 640);

        // A point of the arc at ten o'clock (300 degrees clockwise from twelve).
        const auto knob = EditorTestAccess::layout(*rig.editor).at(std::string(c.id) + "Slider");
        // The dial sits above the value box (22 px at this size).
        const auto b = knob.withTrimmedBottom(22).toFloat().reduced(4.0f);
        const float radius = std::min(b.getWidth(), b.getHeight()) / 2.0f - 4.0f;
        const float angle = juce::degreesToRadians(300.0f);
        const auto pixel =
            image.getPixelAt(juce::roundToInt(b.getCentreX() + radius * std::sin(angle)),
                             juce::roundToInt(b.getCentreY() - radius * std::cos(angle)));
        EXPECT_EQ(pixel.getSaturation() > 0.5f && pixel.getBrightness() > 0.5f, c.lit)
            << pixel.toDisplayString(false);
    }
}
} // namespace
