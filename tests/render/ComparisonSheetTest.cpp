#include "plot/ComparisonSheet.h"
#include "OfflineRender.h"
#include "ParameterAssignment.h"
#include "RenderTestSupport.h"
#include "engine/Voicings.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace cdvrender;

namespace
{

constexpr double kRate = 48000.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Half a second of the same white noise as input, and as output `gainDb` louder; the tone
// change of such a render is that gain at every frequency. The meters read `reductionDb`.
std::unique_ptr<RenderAnalysis> noiseRender(float gainDb, int inputChannels, int outputChannels,
                                            float reductionDb = 3.0f, bool silentOutput = false)
{
    const int n = static_cast<int>(0.5 * kRate);
    juce::AudioBuffer<float> in(inputChannels, n);
    juce::AudioBuffer<float> out(outputChannels, n);
    juce::Random random(16);
    const float gain = silentOutput ? 0.0f : juce::Decibels::decibelsToGain(gainDb);
    for (int i = 0; i < n; ++i)
    {
        const float x = 0.1f * (random.nextFloat() * 2.0f - 1.0f);
        for (int c = 0; c < inputChannels; ++c)
            in.setSample(c, i, x);
        for (int c = 0; c < outputChannels; ++c)
            out.setSample(c, i, x * gain);
    }
    auto a = std::make_unique<RenderAnalysis>(kRate, inputChannels, outputChannels);
    a->input.add(in.getArrayOfReadPointers(), inputChannels, n);
    a->output.add(out.getArrayOfReadPointers(), outputChannels, n);
    a->inputSpectrum.add(in.getArrayOfReadPointers(), n);
    a->outputSpectrum.add(out.getArrayOfReadPointers(), n);
    a->inputSpectrum.finish();
    a->outputSpectrum.finish();
    a->inputSamples = n;
    a->outputSamples = n;
    for (int block = 0; block * 512 < n; ++block)
        a->meters.push_back({block * 512 / kRate, reductionDb, reductionDb / 2.0f, 0.0f, true});
    return a;
}

SheetEntry entryFor(int voicing, const RenderAnalysis* analysis, double lufs = -20.0)
{
    return {voicing, cdv::kPresetNames[voicing % cdv::kNumPresetNames], analysis,
            LoudnessFigures{lufs, 4.0, lufs + 12.0}, -23.0 - lufs};
}

SheetCaption caption()
{
    return {"Twelve voicings: take.wav",
            "48000 Hz, mono in, stereo out",
            {-23.0, 5.0, -6.0},
            {{"NS1", "40 %"}, {"Leveler", "40 %"}}};
}

float brightness(juce::Colour c)
{
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// The tone-change line is the brightest thing in its plot; grid, fill and notes are dimmer.
constexpr float kCurveBrightness = 0.65f;

// Where the curve crosses the middle of the tone-change plot of card `index`, in pixels down
// from the plot's top, or nullopt if no curve crosses it.
std::optional<float> toneCurveRow(const juce::Image& image, int index)
{
    const auto area = sheetToneChangeBounds(index);
    const int x = area.getCentreX();
    float rows = 0.0f;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (brightness(image.getPixelAt(x, y)) > kCurveBrightness)
        {
            rows += static_cast<float>(y);
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    return rows / static_cast<float>(count) - static_cast<float>(area.getY());
}

bool sameRegion(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

} // namespace

TEST(ComparisonSheet, CardsTileTheSheetWithoutOverlap)
{
    const juce::Rectangle<int> sheet(0, 0, kSheetWidth, kSheetHeight);
    for (int i = 0; i < kSheetCards; ++i)
    {
        const auto card = sheetCardBounds(i);
        EXPECT_TRUE(sheet.contains(card)) << i;
        EXPECT_TRUE(card.contains(sheetToneChangeBounds(i))) << i;
        for (int j = i + 1; j < kSheetCards; ++j)
            EXPECT_FALSE(card.intersects(sheetCardBounds(j))) << i << " " << j;
    }
}

// Real renders of a guitar phrase through every voicing: each card gets its tone change.
TEST(ComparisonSheet, DrawsEveryVoicingsRenderOfATake)
{
    const auto take = rendertest::guitarExcerpt(1.0, 1);
    std::vector<std::unique_ptr<RenderAnalysis>> analyses;
    std::vector<SheetEntry> entries;
    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
    {
        CindervaleAudioProcessor processor;
        ASSERT_FALSE(applySetting(processor, {cdv::ids::preset, std::to_string(voicing)}));
        auto rendered =
            renderThroughProcessor(processor, sourceFromBuffer(take, kRate), {}, nullptr, {});
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RenderAnalysis>>(rendered));
        analyses.push_back(std::move(std::get<std::unique_ptr<RenderAnalysis>>(rendered)));
        entries.push_back(entryFor(voicing, analyses.back().get()));
    }

    const auto image = drawComparisonSheet(entries, caption());
    ASSERT_EQ(image.getWidth(), kSheetWidth);
    ASSERT_EQ(image.getHeight(), kSheetHeight);
    for (int i = 0; i < kSheetCards; ++i)
        EXPECT_TRUE(toneCurveRow(image, i).has_value()) << "card " << i;
}

// A render with no tone change draws on the zero line, and renders a known number of dB
// louder draw correspondingly higher: the same scale on every card.
TEST(ComparisonSheet, ToneChangesShareOneScale)
{
    const auto flat = noiseRender(0.0f, 1, 2);
    const auto plusTwo = noiseRender(2.0f, 1, 2);
    const auto plusFour = noiseRender(4.0f, 2, 2);
    const auto image = drawComparisonSheet(
        {entryFor(0, flat.get()), entryFor(1, plusTwo.get()), entryFor(2, plusFour.get())},
        caption());

    const auto atZero = toneCurveRow(image, 0);
    const auto atTwo = toneCurveRow(image, 1);
    const auto atFour = toneCurveRow(image, 2);
    ASSERT_TRUE(atZero && atTwo && atFour);
    EXPECT_NEAR(*atZero, static_cast<float>(sheetToneChangeBounds(0).getHeight()) / 2.0f, 1.5f);
    const float firstStep = *atZero - *atTwo;
    const float secondStep = *atTwo - *atFour;
    EXPECT_GT(firstStep, 4.0f);
    EXPECT_NEAR(firstStep, secondStep, 1.0f);
}

// Fewer entries, or more than there are cards, leave every card where it was; slots without a
// voicing stay empty.
TEST(ComparisonSheet, GridKeepsItsPlacesWhateverTheNumberOfEntries)
{
    const auto render = noiseRender(1.0f, 1, 2);
    const auto sheetOf = [&](int count)
    {
        std::vector<SheetEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(entryFor(i, render.get()));
        return drawComparisonSheet(entries, caption());
    };
    const auto full = sheetOf(kSheetCards);
    for (int count : {1, 3, kSheetCards + 1})
    {
        const auto image = sheetOf(count);
        ASSERT_EQ(image.getBounds(), full.getBounds());
        for (int i = 0; i < std::min(count, kSheetCards); ++i)
            EXPECT_TRUE(sameRegion(image, full, sheetCardBounds(i))) << count << " " << i;
        for (int i = count; i < kSheetCards; ++i)
            EXPECT_FALSE(toneCurveRow(image, i).has_value()) << count << " " << i;
    }
}

// Silence, a render that fell silent, no meter readings and no analysis at all draw without
// a tone-change line of their own and without moving the other cards' axes.
TEST(ComparisonSheet, SilentAndUnmeasuredRendersLeaveTheOthersAlone)
{
    const auto render = noiseRender(1.0f, 1, 2);
    const auto wentSilent = noiseRender(0.0f, 1, 2, 0.0f, true);
    auto unmetered = noiseRender(1.0f, 2, 2);
    unmetered->meters.clear();
    const RenderAnalysis nothing(kRate, 1, 2);

    const auto reference =
        drawComparisonSheet(std::vector<SheetEntry>(5, entryFor(0, render.get())), caption());

    auto silentCaption = caption();
    silentCaption.dry = {-kInf, -kInf, -kInf};
    const auto image = drawComparisonSheet(
        {entryFor(0, render.get()), entryFor(1, wentSilent.get(), -kInf),
         entryFor(2, &nothing, -kInf), entryFor(3, nullptr), entryFor(4, unmetered.get())},
        silentCaption);

    EXPECT_TRUE(sameRegion(image, reference, sheetCardBounds(0)));
    for (int i : {1, 2, 3})
        EXPECT_FALSE(toneCurveRow(image, i).has_value()) << i;
    const auto stereo = toneCurveRow(image, 4);
    const auto mono = toneCurveRow(image, 0);
    ASSERT_TRUE(stereo && mono);
    EXPECT_NEAR(*stereo, *mono, 0.5f);
}
