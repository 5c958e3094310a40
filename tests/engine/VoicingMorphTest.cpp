/*
 * Checks that switching the voicing preset moves filter coefficients without disturbing the filter
 * states or the audio. The first test drives the noise-cleanup, pitch-peak-tamer and voicing-EQ
 * stages directly, in chain order. It snapshots their integrator, band and level states, switches
 * the row, and expects only the coefficients to change. The second test runs the whole engine on a
 * 150 Hz sine and switches preset halfway. It then compares the largest sample-to-sample step and
 * peak during the morph against the settled stretches on either side.
 */
#include "StageRig.h"
#include "TestSignals.h"
#include "engine/GuitarEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Column = cdv::VoicingColumn;

namespace
{

// Largest absolute difference between neighbouring samples in [from, to); starting at index 1 or
// later keeps i - 1 in range, and an empty range gives 0.
double largestStep(const std::vector<float>& x, size_t from, size_t to)
{
    double worst = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
        worst = std::max(worst, std::fabs(double(x[i]) - double(x[i - 1])));
    return worst;
}

// Largest absolute sample in [from, to), or 0 for an empty range.
double peak(const std::vector<float>& x, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::fabs(double(x[i])));
    return p;
}

} // namespace

TEST(VoicingMorph, CoefficientUpdatesLeaveFilterStatesAlone)
{
    const float fs = 48000.0f;
    cdv::NoiseCleanup cleanup;
    cdv::PitchPeakTamer tamer;
    cdv::VoicingEq eq;
    cleanup.prepare(fs);
    tamer.prepare(fs);
    eq.prepare(fs);
    cleanup.reset();
    tamer.reset();
    eq.reset();
    const cdv::VoicingRow& from = cdv::kPresets[0];
    cleanup.setVoicing(from);
    tamer.setVoicing(from);
    eq.setVoicing(from);
    cdv::ControlContext ctx;
    ctx.fs = fs;
    ctx.voicing = &from;
    ctx.ns1 = 1.0f;
    ctx.leveler = 1.0f;
    cleanup.controlTick(ctx);
    tamer.controlTick(ctx);
    // 0.1 s of noise on the left input, with the right held at 0, so the states read below are
    // non-zero before the switch.
    for (const float x : cdvtest::noise(4800, 0.3f))
        cdvtest::runSample(
            eq, cdvtest::runSample(tamer, cdvtest::runSample(cleanup, cdv::stereo(x, 0.0f))));

    // The element order is fixed, so the snapshots taken before and after the switch compare
    // element by element.
    const auto states = [&]()
    {
        std::vector<float> s;
        const auto& clean = cleanup.getState();
        const auto& eqState = eq.getState();
        s.insert(s.end(), {clean.mud.ic1[0], clean.mud.ic2[0], clean.mudLevels.value[0],
                           eqState.lowShelf.s[0], eqState.highShelf.s[0]});
        const cdv::StereoSvf& bands = tamer.getState().bands[0]; // lane i: band i
        for (int i = 0; i < cdv::PitchPeakTamer::kBands; ++i)
            s.insert(s.end(), {bands.ic1[i], bands.ic2[i], bands.band[i]});
        const cdv::StereoSvf& filters = eqState.filters[0]; // lane 0 high-pass, 1-3 bells
        for (int i = 0; i < 4; ++i)
            s.insert(s.end(), {filters.ic1[i], filters.ic2[i]});
        return s;
    };
    const auto before = states();
    const cdv::VoicingRow& to = cdv::kPresets[8];
    cleanup.setVoicing(to);
    tamer.setVoicing(to);
    eq.setVoicing(to);
    EXPECT_EQ(states(), before);
    EXPECT_NE(eq.getState().filters[0].g[0],
              std::tan(cdv::kPi * from[Column::hpFreq] / fs)); // and they did change
}

TEST(VoicingMorph, PresetChangeMovesTheFiltersWithoutAClick)
{
    // 150 Hz sits just under voicing 8's 160 Hz high-pass and well above voicing 4's 60 Hz,
    // so the morph swings its level by several dB.
    const float fs = 48000.0f;
    cdv::GuitarEngine e;
    e.prepare(fs, 256);
    cdv::EngineParams p;
    p.preset = 8;
    p.leveler = 0.0f;
    p.quality = 0.0f;
    p.reverbOn = false;
    p.delayOn = false;
    p.reverbMix = 0.0f;
    p.delayMix = 0.0f;

    // The switch takes effect in the first 256-sample block starting at or after 48000, which is
    // 48128 (48000 / 256 = 187.5), so the morph window starting at 48000 contains it.
    const size_t switchAt = 48000, total = 96000;
    auto l = cdvtest::sine(150.0f, fs, static_cast<int>(total), 0.25f);
    // Both sides are processed in place; only l is measured.
    auto r = l;
    cdv::EngineMeters m;
    for (size_t pos = 0; pos < total; pos += 256)
    {
        if (pos >= switchAt)
            p.preset = 4;
        float* ptrs[2] = {l.data() + pos, r.data() + pos};
        e.process(ptrs, 2, 256, p, m);
    }

    // 4800 samples is 0.1 s; settled windows end each half, and the morph window spans 0.2 s from
    // the switch.
    const size_t settle = 4800;
    const double stepBefore = largestStep(l, switchAt - settle, switchAt);
    const double stepAfter = largestStep(l, total - settle, total);
    const double stepMorph = largestStep(l, switchAt, switchAt + 2 * settle);
    const double levelBefore = peak(l, switchAt - settle, switchAt);
    const double levelAfter = peak(l, total - settle, total);
    // Guards that the two voicings really differ at 150 Hz by more than 2 dB, so the step check
    // below exercises a real change.
    ASSERT_GT(std::fabs(20.0 * std::log10(levelAfter / levelBefore)), 2.0);
    // The morph's largest step may exceed the larger of the two settled steps by at most 2 %.
    EXPECT_LE(stepMorph, 1.02 * std::max(stepBefore, stepAfter));
    // The level moves between the two settled levels, without overshoot.
    EXPECT_LE(peak(l, switchAt, switchAt + 2 * settle), 1.02 * std::max(levelBefore, levelAfter));
}
