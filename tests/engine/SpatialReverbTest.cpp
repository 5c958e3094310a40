/*
 * Checks the reverb stage on its own and inside GuitarEngine. It covers line lengths and pre-delay
 * buffer sizes per sample rate, when the wet output first arrives, the clamping of feedback and
 * damping, a single comb's recirculation, the width matrix, mono operation, and clearing with and
 * without preparation. ReverbRig holds a voicing row, params and a SpatialReverb, and its
 * constructor runs prepare, reset, setVoicing and one control tick in that order. processSample
 * pushes one stereo sample through the stage's slice call, and run repeats that over whole buffers
 * with no further ticks, so the voicing's settings stay fixed for the run.
 */
#include "StageRig.h"
#include "TestSignals.h"
#include "engine/GuitarEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Column = cdv::VoicingColumn;

using cdv::SpatialReverb;
using cdv::VoicingRow;

namespace
{

// One sample through the reverb's slice call: dry and wet hold a sample per channel.
void processSample(SpatialReverb& reverb, const float* dry, float* wet, int numChannels)
{
    // runSample wraps the sample in a one-sample slice; both lanes are copied back, even in mono.
    const cdv::StereoSample out =
        cdvtest::runSample(reverb, cdv::stereo(dry[0], dry[1]), numChannels);
    wet[0] = out[0];
    wet[1] = out[1];
}

// The reverb stage on its own, driven with any voicing row (also rows the table does not hold).
struct ReverbRig
{
    float fs;
    // A copy of the voicing, so tests can pass rows the preset table lacks; the context points at
    // it.
    VoicingRow row;
    SpatialReverb reverb;
    // Default params; the control context points at them too.
    cdv::EngineParams params;

    // Order matters: prepare sizes the buffers, reset empties them, and the voicing must be set
    // before the tick derives coefficients from it.
    explicit ReverbRig(float sampleRate, VoicingRow voicing = cdv::kPresets[0], int numChannels = 2)
        : fs(sampleRate), row(voicing)
    {
        reverb.prepare(fs);
        reverb.reset();
        reverb.setVoicing(row);
        tick(numChannels);
    }

    void tick(int numChannels)
    {
        cdv::ControlContext ctx;
        ctx.fs = fs;
        // One slice's duration in seconds at this rate.
        ctx.dt = cdv::kSliceLength / fs;
        ctx.voicing = &row;
        ctx.params = &params;
        ctx.numChannels = numChannels;
        reverb.controlTick(ctx);
    }

    // Runs the network; returns the wet outputs per channel.
    std::vector<std::vector<float>> run(const std::vector<float>& inL,
                                        const std::vector<float>& inR, int numChannels)
    {
        // Always two lanes, sized to the left input; inR must be at least as long.
        std::vector<std::vector<float>> out(2, std::vector<float>(inL.size(), 0.0f));
        for (size_t n = 0; n < inL.size(); ++n)
        {
            const float dry[2] = {inL[n], inR[n]};
            float wet[2] = {0.0f, 0.0f};
            processSample(reverb, dry, wet, numChannels);
            out[0][n] = wet[0];
            out[1][n] = wet[1];
        }
        return out;
    }
};

// Starts from the given row (preset 0 by default) and overwrites only the listed columns; a
// repeated column keeps its last value.
VoicingRow withColumns(std::initializer_list<std::pair<Column, float>> changes,
                       const VoicingRow& base = cdv::kPresets[0])
{
    VoicingRow row = base;
    for (const auto& c : changes)
        row[c.first] = c.second;
    return row;
}

bool allZero(const std::vector<float>& v)
{
    for (float x : v)
        if (x != 0.0f)
            return false;
    return true;
}

// Silent means the post-reset state: every buffer zero, every write position 0, filter states and
// output zero. Line lengths and coefficients are not checked.
bool networkSilent(const cdv::ReverbNetwork& r)
{
    bool silent = allZero(r.preDelayBuf) && r.preDelayWrite == 0 && r.revHpState == 0.0f &&
                  r.revLpState == 0.0f && r.reverbOut == 0.0f;
    for (const auto& c : r.combs)
        silent = silent && allZero(c.buf) && c.pos == 0 && c.dampState == 0.0f;
    for (const auto& a : r.allpasses)
        silent = silent && allZero(a.buf) && a.pos == 0;
    return silent;
}

} // namespace

TEST(SpatialReverb, LineLengthsFollowTheSampleRate)
{
    struct Case
    {
        double fs;
        int channel;
        std::vector<int> combs;
        std::vector<int> allpasses;
    };
    // Each case lists the eight comb and four allpass lengths for one rate and channel; channel
    // 1's lines are each a little longer than channel 0's.
    const std::vector<Case> cases = {
        {44100.0, 0, {1283, 1366, 1468, 1559, 1635, 1714, 1790, 1859}, {556, 441, 341, 225}},
        {44100.0, 1, {1309, 1392, 1495, 1585, 1661, 1741, 1817, 1886}, {579, 464, 364, 248}},
        {48000.0, 0, {1396, 1487, 1598, 1697, 1779, 1866, 1948, 2024}, {605, 480, 371, 244}},
        {48000.0, 1, {1425, 1515, 1627, 1726, 1808, 1895, 1977, 2052}, {630, 505, 396, 269}},
    };
    for (const Case& c : cases)
    {
        cdv::GuitarEngine e;
        e.prepare(c.fs, 512);
        const auto& r = e.getReverb().getNetwork(c.channel);
        for (size_t k = 0; k < 8; ++k)
        {
            EXPECT_EQ(r.combs[k].len, c.combs[k]) << c.fs << " ch" << c.channel << " comb " << k;
            // Buffers are sized to exactly the line length.
            EXPECT_EQ(r.combs[k].buf.size(), static_cast<size_t>(c.combs[k]));
        }
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(r.allpasses[k].len, c.allpasses[k])
                << c.fs << " ch" << c.channel << " allpass " << k;
            EXPECT_EQ(r.allpasses[k].buf.size(), static_cast<size_t>(c.allpasses[k]));
        }
    }

    // Below 8 kHz the engine runs at 8 kHz, with the lines of that rate.
    cdv::GuitarEngine low, floor;
    low.prepare(4000.0, 64);
    floor.prepare(8000.0, 64);
    // A 4 kHz request gets the 8 kHz comb lengths.
    EXPECT_EQ(low.getReverb().getNetwork(0).combs[0].len, 232);
    EXPECT_EQ(low.getReverb().getNetwork(0).combs[7].len, 337);
    for (int c = 0; c < 2; ++c)
    {
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ(low.getReverb().getNetwork(c).combs[k].len,
                      floor.getReverb().getNetwork(c).combs[k].len);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(low.getReverb().getNetwork(c).allpasses[k].len,
                      floor.getReverb().getNetwork(c).allpasses[k].len);
    }
}

TEST(SpatialReverb, PreDelayLineIsAPowerOfTwoAboveOneHundredTenMilliseconds)
{
    // Each size is the smallest power of two above 110 ms: 48000 x 0.11 = 5280 gives 8192, 96000 x
    // 0.11 = 10560 gives 16384, 8000 x 0.11 = 880 gives 1024.
    const std::vector<std::pair<double, size_t>> cases = {
        {4000.0, 1024},  {8000.0, 1024},   {44100.0, 8192},
        {48000.0, 8192}, {96000.0, 16384}, {192000.0, 32768},
    };
    for (const auto& c : cases)
    {
        cdv::GuitarEngine e;
        e.prepare(c.first, 256);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& r = e.getReverb().getNetwork(ch);
            EXPECT_EQ(r.preDelayBuf.size(), c.second) << c.first;
            // The mask is the size minus one, so a write index wraps with a bitwise AND.
            EXPECT_EQ(r.preDelayMask, static_cast<int>(c.second) - 1) << c.first;
            EXPECT_EQ(r.preDelayWrite, 0);
        }
    }
}

TEST(SpatialReverb, FirstArrivalIsPreDelayPlusShortestComb)
{
    struct Case
    {
        float fs;
        float preDelayMs;
        int first0;
        int first1;
    };
    const std::vector<Case> cases = {
        // Pre-delay 0 still delays by one sample: 1 + 1283 and 1 + 1309.
        {44100.0f, 0.0f, 1284, 1310},
        // 12 ms at 48 kHz (the first voicing's room): 576 samples before the shortest combs.
        {48000.0f, 12.0f, 576 + 1396, 576 + 1425},
        // 10.5 samples: the interpolation lets a little through one sample early (9 + comb).
        {44100.0f, 0.2381f, 1292, 1318},
    };
    for (const Case& c : cases)
    {
        // Only the pre-delay column differs from preset 0.
        ReverbRig rig(c.fs, withColumns({{Column::preDelayMs, c.preDelayMs}}));
        int first[2] = {-1, -1};
        // 2500 samples covers the latest expected arrival, 576 + 1425 = 2001.
        for (int n = 0; n < 2500; ++n)
        {
            const float x = n == 0 ? 1.0f : 0.0f;
            const float dry[2] = {x, x};
            float wet[2];
            processSample(rig.reverb, dry, wet, 2);
            for (int k = 0; k < 2; ++k)
                if (first[k] < 0 && rig.reverb.getNetwork(k).reverbOut != 0.0f)
                    first[k] = n;
        }
        EXPECT_EQ(first[0], c.first0) << c.fs << " Hz, " << c.preDelayMs << " ms";
        EXPECT_EQ(first[1], c.first1) << c.fs << " Hz, " << c.preDelayMs << " ms";
    }
}

TEST(SpatialReverb, DecayAndDampingAreLimited)
{
    struct Case
    {
        float size;
        float damping;
        float feedback;
        float damp;
    };
    // The cases fit feedback 0.7 + 0.28 x size and damp 0.4 x damping, each input held to [0, 1].
    // For example, size 0.5 gives 0.84, 1.7 gives 0.98 and -0.2 gives 0.7, while damping 0.5 gives
    // 0.2 and 2 gives 0.4.
    const std::vector<Case> cases = {
        {1.0f, 0.0f, 0.98f, 0.0f}, {1.7f, -0.5f, 0.98f, 0.0f}, {-0.2f, 1.0f, 0.7f, 0.4f},
        {0.5f, 2.0f, 0.84f, 0.4f}, {0.0f, 0.5f, 0.7f, 0.2f},
    };
    for (const Case& c : cases)
    {
        ReverbRig rig(44100.0f, withColumns({{Column::reverbFeedback, c.size},
                                             {Column::reverbDamping, c.damping}}));
        EXPECT_FLOAT_EQ(rig.reverb.getCombFeedback(), c.feedback) << c.size;
        EXPECT_FLOAT_EQ(rig.reverb.getCombDamp(), c.damp) << c.damping;
    }

    // Out-of-range columns sound exactly like the limits.
    const auto input = cdvtest::noise(6000, 0.5f);
    const auto render = [&](float size, float damping)
    {
        ReverbRig rig(44100.0f, withColumns({{Column::reverbFeedback, size},
                                             {Column::reverbDamping, damping}}));
        return rig.run(input, input, 2)[0];
    };
    // Exact vector equality: out-of-range columns must give bit-identical output, not just close
    // output.
    EXPECT_EQ(render(3.0f, -1.0f), render(1.0f, 0.0f));
    EXPECT_EQ(render(-0.5f, 1.5f), render(0.0f, 1.0f));
    // Shows the renders do depend on the settings, so the equalities above mean something.
    EXPECT_NE(render(1.0f, 0.0f), render(0.0f, 1.0f));
}

TEST(SpatialReverb, CombRecirculatesThroughItsDamping)
{
    // Undamped: each pass comes back scaled by the feedback. Damped: low-passed on the way back.
    for (const float damp : {0.0f, 0.4f})
    {
        // A bare comb with a hand-set length of 5 and a zeroed buffer, run outside any network.
        cdv::ReverbComb comb;
        comb.len = 5;
        comb.buf.assign(5, 0.0f);
        std::vector<float> out;
        for (int n = 0; n < 16; ++n)
            out.push_back(comb.process(n == 0 ? 1.0f : 0.0f, 0.98f, damp));
        // The impulse comes back unchanged after exactly len samples.
        EXPECT_EQ(out[5], 1.0f);
        // The second pass is scaled by the feedback and, when damped, also by 1 - damp.
        EXPECT_FLOAT_EQ(out[10], 0.98f * (1.0f - damp));
        if (damp == 0.0f)
            EXPECT_FLOAT_EQ(out[15], 0.98f * 0.98f);
        else
            EXPECT_GT(out[11], 0.0f); // the damping smears the pass into the next sample
    }
}

TEST(SpatialReverb, WidthMatrix)
{
    // Different seeds give uncorrelated left and right inputs.
    const auto inL = cdvtest::noise(4000, 0.5f, 11u);
    const auto inR = cdvtest::noise(4000, 0.5f, 97u);

    ReverbRig wide(48000.0f, withColumns({{Column::reverbWidth, 1.0f}}));
    EXPECT_EQ(wide.reverb.getWidthCross(), 0.0f);
    ReverbRig narrow(48000.0f, withColumns({{Column::reverbWidth, 0.0f}}));
    for (size_t n = 0; n < inL.size(); ++n)
    {
        const float dry[2] = {inL[n], inR[n]};
        float w[2], m[2];
        processSample(wide.reverb, dry, w, 2);
        processSample(narrow.reverb, dry, m, 2);
        // At full width, each output lane is exactly its own network's output.
        ASSERT_EQ(w[0], wide.reverb.getNetwork(0).reverbOut) << n;
        ASSERT_EQ(w[1], wide.reverb.getNetwork(1).reverbOut) << n;
        const float half =
            0.5f * (narrow.reverb.getNetwork(0).reverbOut + narrow.reverb.getNetwork(1).reverbOut);
        // At zero width, both lanes carry the same average of the two networks, to within
        // rounding.
        ASSERT_EQ(m[0], m[1]) << n;
        ASSERT_NEAR(m[0], half, 1e-7f) << n;
    }
    // Non-zero by now: the equalities above compared real signals.
    EXPECT_GT(std::fabs(wide.reverb.getNetwork(0).reverbOut), 0.0f);
}

TEST(SpatialReverb, SameInputOnBothChannelsStillGivesTwoOutputs)
{
    const auto in = cdvtest::noise(5000, 0.5f);
    ReverbRig rig(48000.0f, withColumns({{Column::reverbWidth, 1.0f}}));
    const auto out = rig.run(in, in, 2);
    // The two channels' networks have different line lengths, so identical inputs still give
    // differing outputs.
    EXPECT_NE(out[0], out[1]);
    EXPECT_GT(cdvtest::rms(out[0], 3000), 1e-4);
    EXPECT_GT(cdvtest::rms(out[1], 3000), 1e-4);
}

TEST(SpatialReverb, MonoRunsChannelZeroAloneWithoutWidth)
{
    // Width 0 would halve a stereo sum; mono must use the channel-0 network as it is.
    ReverbRig rig(44100.0f, withColumns({{Column::reverbWidth, 0.0f}}), 1);
    const auto in = cdvtest::noise(4000, 0.5f);
    for (float x : in)
    {
        // A constant 0.7 on the right input, which mono must ignore.
        const float dry[2] = {x, 0.7f};
        // The 123 shows that the stage writes zero into the second lane.
        float wet[2] = {0.0f, 123.0f};
        processSample(rig.reverb, dry, wet, 1);
        ASSERT_EQ(wet[0], rig.reverb.getNetwork(0).reverbOut);
        // Nothing of the second input reaches the second lane.
        ASSERT_EQ(wet[1], 0.0f);
    }
    EXPECT_GT(std::fabs(rig.reverb.getNetwork(0).reverbOut), 0.0f);
    // The channel-1 network was never run, so it still holds its reset state.
    EXPECT_TRUE(networkSilent(rig.reverb.getNetwork(1)));
}

TEST(SpatialReverb, ClearReturnsToSilenceAndKeepsSizesAndCoefficients)
{
    // clearReverb is the engine's entry point; it empties both channels' networks.
    cdv::GuitarEngine e;
    e.prepare(48000.0, 256);
    cdv::EngineParams p;
    p.reverbMix = 0.5f;
    auto l = cdvtest::noise(4096, 0.5f);
    auto r = cdvtest::noise(4096, 0.5f, 7u);
    cdv::EngineMeters m;
    // 16 blocks of 256 samples, processed in place.
    for (size_t pos = 0; pos < l.size(); pos += 256)
    {
        float* ptrs[2] = {l.data() + pos, r.data() + pos};
        e.process(ptrs, 2, 256, p, m);
    }
    const SpatialReverb& reverb = e.getReverb();
    float hp[2], lp[2];
    int combLen[2], allpassLen[2];
    for (int c = 0; c < 2; ++c)
    {
        hp[c] = reverb.getNetwork(c).revHpCoef;
        lp[c] = reverb.getNetwork(c).revLpCoef;
        combLen[c] = reverb.getNetwork(c).combs[0].len;
        allpassLen[c] = reverb.getNetwork(c).allpasses[3].len;
        // The networks hold sound here, so the clear has something to undo.
        ASSERT_FALSE(networkSilent(reverb.getNetwork(c))) << c;
    }

    e.clearReverb();
    // 1396 and 244 are the 48 kHz channel-0 lengths from the table above.
    EXPECT_EQ(reverb.getNetwork(0).combs[0].len, 1396);
    EXPECT_EQ(reverb.getNetwork(0).allpasses[3].len, 244);
    for (int c = 0; c < 2; ++c)
    {
        const auto& rev = reverb.getNetwork(c);
        EXPECT_TRUE(networkSilent(rev)) << c;
        // 8191 is the mask of the 8192-sample pre-delay buffer at 48 kHz.
        EXPECT_EQ(rev.preDelayMask, 8191) << c;
        EXPECT_EQ(rev.combs[0].len, combLen[c]) << c;
        EXPECT_EQ(rev.allpasses[3].len, allpassLen[c]) << c;
        EXPECT_EQ(rev.revHpCoef, hp[c]) << c;
        EXPECT_EQ(rev.revLpCoef, lp[c]) << c;
    }
}

TEST(SpatialReverb, ClearOnAnUnpreparedStateTouchesNothing)
{
    cdv::GuitarEngine e;
    // Called before any prepare.
    e.clearReverb();
    for (int c = 0; c < 2; ++c)
    {
        const auto& r = e.getReverb().getNetwork(c);
        // Zero capacity shows the clear allocated nothing; coefficients of 1 and lengths of 1 are
        // the unprepared defaults.
        EXPECT_EQ(r.preDelayBuf.capacity(), 0u);
        EXPECT_EQ(r.preDelayMask, 0);
        EXPECT_EQ(r.revHpCoef, 1.0f);
        EXPECT_EQ(r.revLpCoef, 1.0f);
        for (const auto& c : r.combs)
        {
            EXPECT_EQ(c.buf.capacity(), 0u);
            EXPECT_EQ(c.len, 1);
        }
        for (const auto& a : r.allpasses)
        {
            EXPECT_EQ(a.buf.capacity(), 0u);
            EXPECT_EQ(a.len, 1);
        }
    }
}
