#include "EditorTestAccess.h"

#include "editor/Meter.h"

#include <gtest/gtest.h>

namespace
{
using cdvui::Meter;

TEST(Meter, ValuesOutsideTheScaleAreShownFullOrEmpty)
{
    Meter meter(juce::Colours::cyan, false, false);
    meter.pushLevel(1.7f);
    EXPECT_EQ(meter.getLevel(), 1.0f);
    EXPECT_EQ(meter.getPeak(), 1.0f);
    meter.pushLevel(-0.4f);
    EXPECT_EQ(meter.getLevel(), 0.0f);
}

TEST(Meter, SmallStepsAreIgnoredButADropToZeroIsNot)
{
    Meter meter(juce::Colours::cyan, false, false);
    meter.pushLevel(0.001f);
    EXPECT_EQ(meter.getLevel(), 0.0f);
    meter.pushLevel(0.5f);
    meter.pushLevel(0.5015f);
    EXPECT_EQ(meter.getLevel(), 0.5f);
    meter.pushLevel(0.5021f);
    EXPECT_EQ(meter.getLevel(), 0.5021f);
    meter.pushLevel(0.001f);
    EXPECT_EQ(meter.getLevel(), 0.001f);
    meter.pushLevel(0.0f);
    EXPECT_EQ(meter.getLevel(), 0.0f);
}

TEST(Meter, PeakHoldsFor45TicksThenFallsOneHundredthPerTickDownToTheBar)
{
    Meter meter(juce::Colours::cyan, true, false);
    meter.pushLevel(0.8f); // tick 1 of the hold
    for (int tick = 2; tick <= 45; ++tick)
    {
        meter.pushLevel(0.5f);
        ASSERT_EQ(meter.getPeak(), 0.8f) << "tick " << tick;
    }
    EXPECT_EQ(meter.getLevel(), 0.5f);

    meter.pushLevel(0.5f);
    EXPECT_NEAR(meter.getPeak(), 0.79f, 1e-6f);
    for (int tick = 0; tick < 9; ++tick)
        meter.pushLevel(0.5f);
    EXPECT_NEAR(meter.getPeak(), 0.70f, 1e-5f);

    // It never falls below the bar.
    for (int tick = 0; tick < 100; ++tick)
        meter.pushLevel(0.5f);
    EXPECT_EQ(meter.getPeak(), 0.5f);

    // A new, higher peak restarts the hold.
    meter.pushLevel(0.9f);
    meter.pushLevel(0.2f);
    EXPECT_EQ(meter.getPeak(), 0.9f);
}

juce::Image paintMeter(Meter& meter, int w, int h)
{
    meter.setSize(w, h);
    return meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f);
}

TEST(Meter, DrawsSegmentGapsAndThePeakMarker)
{
    Meter meter(juce::Colour(0xff1fe39a), false, false);
    meter.pushLevel(0.8f);
    meter.pushLevel(0.4f);
    const auto image = paintMeter(meter, 40, 10);

    // Inside the bar, the gap columns (3, 7, ...) are darker than their neighbours.
    const auto bar = image.getPixelAt(6, 5);
    const auto gap = image.getPixelAt(7, 5);
    EXPECT_GT(bar.getBrightness(), gap.getBrightness() + 0.1f);
    // Beyond the bar the well is dark; the held peak marker sits at 0.8.
    EXPECT_LT(image.getPixelAt(25, 5).getBrightness(), 0.1f);
    EXPECT_GT(image.getPixelAt(32, 5).getGreen(), 200);
}

// -20 dB RMS in: the smoothed input value and the bar reach one third, then one half.
TEST(RefreshTimer, SmoothsTheSnapshotWithAttackAndRelease)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.processor.meterSnapshot.outputLevelDb.store(
        -60.0f); // output held at its empty point for now
    rig.processor.meterSnapshot.inputLevelDb.store(-20.0f);
    EditorTestAccess::tick(e);
    EXPECT_NEAR(EditorTestAccess::smoothedMeters(e).input, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(EditorTestAccess::meter(e, "input").getLevel(), 1.0f / 3.0f, 1e-5f);
    EditorTestAccess::tick(e);
    EXPECT_NEAR(EditorTestAccess::smoothedMeters(e).input, 0.5f, 1e-5f);
    EXPECT_NEAR(EditorTestAccess::meter(e, "input").getLevel(), 0.5f, 1e-5f);

    // Release is slower: back toward -60 dB the value falls by a tenth of the gap.
    rig.processor.meterSnapshot.inputLevelDb.store(-60.0f);
    EditorTestAccess::tick(e);
    EXPECT_NEAR(EditorTestAccess::smoothedMeters(e).input, 0.45f, 1e-5f);

    // Each field has its own scale and factors, and feeds its own meter.
    rig.processor.meterSnapshot.cleanReductionDb.store(20.0f); // clean-up: full at 40 dB
    rig.processor.meterSnapshot.gainReductionDb.store(9.0f);   // gain reduction: full at 18 dB
    rig.processor.meterSnapshot.harmonicsLevel.store(0.5f);    // harmonics as they are
    rig.processor.meterSnapshot.outputLevelDb.store(-30.0f);
    EditorTestAccess::tick(e);
    const auto& m = EditorTestAccess::smoothedMeters(e);
    EXPECT_NEAR(m.clean, 0.55f * 0.5f, 1e-5f);
    EXPECT_NEAR(m.reduction, 0.55f * 0.5f, 1e-5f);
    EXPECT_NEAR(m.harmonics, 0.45f * 0.5f, 1e-5f);
    EXPECT_NEAR(m.output, 0.5f * 0.5f, 1e-5f);
    EXPECT_NEAR(EditorTestAccess::meter(e, "clean").getLevel(), m.clean, 1e-6f);
    EXPECT_NEAR(EditorTestAccess::meter(e, "reduction").getLevel(), m.reduction, 1e-6f);
    EXPECT_NEAR(EditorTestAccess::meter(e, "harmonics").getLevel(), m.harmonics, 1e-6f);
    EXPECT_NEAR(EditorTestAccess::meter(e, "output").getLevel(), m.output, 1e-6f);

    rig.processor.meterSnapshot.harmonicsLevel.store(0.0f);
    EditorTestAccess::tick(e);
    EXPECT_NEAR(m.harmonics, 0.225f * (1.0f - 0.08f), 1e-5f);
}

TEST(RefreshTimer, TargetsAboveFullScaleShowAFullMeter)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.processor.meterSnapshot.cleanReductionDb.store(60.0f); // target 1.5
    EditorTestAccess::tick(e, 4);
    EXPECT_GT(EditorTestAccess::smoothedMeters(e).clean, 1.0f);
    EXPECT_EQ(EditorTestAccess::meter(e, "clean").getLevel(), 1.0f);
}

TEST(RefreshTimer, TheProcessorsInitialSnapshotLeavesEveryMeterEmpty)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EditorTestAccess::tick(e, 10);
    for (const char* name : {"clean", "harmonics", "reduction", "input", "output"})
    {
        EXPECT_EQ(EditorTestAccess::meter(e, name).getLevel(), 0.0f) << name;
        EXPECT_EQ(EditorTestAccess::meter(e, name).getPeak(), 0.0f) << name;
    }
}

TEST(RefreshTimer, AMeterFallsBackToExactlyEmptyAfterALoudBlock)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.processor.meterSnapshot.outputLevelDb.store(-6.0f);
    EditorTestAccess::tick(e);
    rig.processor.meterSnapshot.outputLevelDb.store(-100.0f);
    EditorTestAccess::tick(e, 200);
    const auto& meter = EditorTestAccess::meter(e, "output");
    EXPECT_EQ(meter.getLevel(), 0.0f);
    EXPECT_EQ(meter.getPeak(), 0.0f);
}
} // namespace
