/*
 * Checks the loudness and level figures a render reports. The first test renders a generated take
 * through the processor into a WAV file. It then compares the analysis's input and output loudness
 * with a fresh meter run over the input buffer and over the written file. The second test formats
 * fixed figures and checks the loudness summary line and its column alignment, including silence
 * and unmeasured values. The last test checks that the input's RMS and peak ignore whatever tail
 * is appended.
 */
#include "OfflineRender.h"
#include "RenderReport.h"
#include "RenderTestSupport.h"
#include "processor/CindervaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace cdvrender;

namespace
{

// Feeds the whole buffer to a fresh meter in a single call and returns its integrated loudness,
// range and true peak.
LoudnessFigures measureBuffer(const juce::AudioBuffer<float>& audio, double rate)
{
    LoudnessMeter meter(audio.getNumChannels(), rate);
    meter.add(audio.getArrayOfReadPointers(), audio.getNumSamples());
    return meter.figures();
}

void expectSameFigures(const LoudnessFigures& a, const LoudnessFigures& b, const char* what)
{
    EXPECT_NEAR(a.integratedLufs, b.integratedLufs, 1e-6) << what;
    EXPECT_NEAR(a.rangeLu, b.rangeLu, 1e-6) << what;
    EXPECT_NEAR(a.truePeakDb, b.truePeakDb, 1e-6) << what;
}

// getline drops each newline, so a text ending in one yields no empty last line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(RenderLoudness, FiguresAreThoseOfTheInputAndOfTheWrittenOutput)
{
    constexpr double rate = 48000.0;
    const auto input = rendertest::guitarExcerpt(4.0, 1, rate);
    rendertest::TempFolder folder;
    const auto outFile = folder.file("out.wav");

    CindervaleAudioProcessor processor;
    std::unique_ptr<RenderAnalysis> analysis;
    {
        auto stream = std::make_unique<juce::FileOutputStream>(outFile);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), rate, 2, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        // The writer owns the stream only once it exists; releasing after the null check lets the
        // unique_ptr delete the stream if creation failed.
        stream.release();
        auto rendered = renderThroughProcessor(processor, sourceFromBuffer(input, rate),
                                               RenderSettings{}, writer.get(), {});
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RenderAnalysis>>(rendered));
        analysis = std::move(std::get<std::unique_ptr<RenderAnalysis>>(rendered));
    }
    // Read only after the inner block has destroyed the writer, so the WAV file is complete.
    const auto output = rendertest::readAudio(outFile);
    ASSERT_EQ(output.getNumChannels(), 2);

    const auto figures = analysis->figures();
    ASSERT_TRUE(std::isfinite(figures.inputLoudness.integratedLufs));
    ASSERT_TRUE(std::isfinite(figures.outputLoudness.integratedLufs));
    // The input is measured as its file would be, without the silence the tail appends.
    expectSameFigures(figures.inputLoudness, measureBuffer(input, rate), "input");
    expectSameFigures(figures.outputLoudness, measureBuffer(output, rate), "output");
}

TEST(RenderLoudness, SummaryShowsTheLoudnessLineInTheColumnsOfTheLevels)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Rounding to one decimal turns -21.04 into -21.0, -14.26 into -14.3, 6.48 into 6.5 and -0.94
    // into -0.9; minus infinity prints as -inf and NaN as n/a.
    const struct
    {
        const char* name;
        LoudnessFigures input;
        LoudnessFigures output;
        const char* line;
    } cases[] = {
        {"measured",
         {-21.04, 5.0, -3.0},
         {-14.26, 6.48, -0.94},
         "  loudness  in   -21.0 LUFS   out   -14.3 LUFS   range  6.5 LU   true peak  -0.9 dBTP"},
        {"silence",
         {-inf, 0.0, -inf},
         {-inf, 0.0, -inf},
         "  loudness  in    -inf LUFS   out    -inf LUFS   range  0.0 LU   true peak  -inf dBTP"},
        {"unmeasured",
         {nan, nan, nan},
         {nan, nan, nan},
         "  loudness  in     n/a LUFS   out     n/a LUFS   range  n/a LU   true peak   n/a dBTP"},
    };
    for (const auto& c : cases)
    {
        RenderFigures f;
        f.inputRmsDb = -24.0f;
        f.inputPeakDb = -6.0f;
        f.outputRmsDb = -18.0f;
        f.outputPeakDb = -1.0f;
        f.inputLoudness = c.input;
        f.outputLoudness = c.output;
        const auto lines = linesOf(figureLines(f));
        ASSERT_GE(lines.size(), 3u) << c.name;
        EXPECT_EQ(lines[2], c.line) << c.name;
        // Its units line up under the level lines' units.
        EXPECT_EQ(lines[2].find(" LUFS "), lines[1].find(" dBFS ")) << c.name;
        // rfind lines up the output's unit as well; the level line's last dBFS is searched without
        // a trailing space, so it matches even at the end of its line.
        EXPECT_EQ(lines[2].rfind(" LUFS "), lines[1].rfind(" dBFS")) << c.name;
    }
}

// The input's level is the take's own: the silence a tail appends counts neither in its RMS
// nor in its peak, so every render of one take reports the same input, whatever its tail.
TEST(RenderLoudness, InputLevelIsTheTakesOwnWhateverTheTail)
{
    constexpr double rate = 48000.0;
    const auto input = rendertest::guitarExcerpt(2.0, 1, rate);
    // Mean square over the take alone, summed in double; 10·log10 of it equals 20·log10 of the
    // RMS.
    double squares = 0.0;
    for (int i = 0; i < input.getNumSamples(); ++i)
        squares += double(input.getSample(0, i)) * input.getSample(0, i);
    const double takeRmsDb = 10.0 * std::log10(squares / input.getNumSamples());

    // Tails of zero, three seconds and the automatic one, given as an empty optional.
    for (const std::optional<double> tail :
         {std::optional<double>(0.0), std::optional<double>(3.0), std::optional<double>()})
    {
        CindervaleAudioProcessor processor;
        RenderSettings settings;
        settings.tailSeconds = tail;
        auto rendered =
            renderThroughProcessor(processor, sourceFromBuffer(input, rate), settings, nullptr, {});
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RenderAnalysis>>(rendered));
        const auto& analysis = *std::get<std::unique_ptr<RenderAnalysis>>(rendered);
        const auto figures = analysis.figures();
        const std::string what = tail ? std::to_string(*tail) + " s tail" : "auto tail";
        EXPECT_NEAR(figures.inputRmsDb, takeRmsDb, 0.01) << what;
        EXPECT_NEAR(figures.inputPeakDb,
                    20.0 * std::log10(input.getMagnitude(0, 0, input.getNumSamples())), 0.01)
            << what;
        // Drawn over the tail as well, beside the output.
        EXPECT_EQ(analysis.input.numSamples(), analysis.output.numSamples()) << what;
        // Only a positive tail is required to lengthen the output beyond the take.
        if (tail && *tail > 0.0)
            EXPECT_GT(analysis.output.numSamples(), input.getNumSamples()) << what;
    }
}
