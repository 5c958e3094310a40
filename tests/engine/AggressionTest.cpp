#include "engine/Aggression.h"
#include "StageRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

struct AggressionRig : cdvtest::StageRig
{
    AggressionRig(const cdv::VoicingRow& r, float amount) : StageRig(r)
    {
        aggression = amount;
        stage.prepare(fs);
        stage.reset();
        stage.setVoicing(row);
    }

    // Runs the left lane with fixed attack envelopes, so the transient ratio is known; the
    // right lane carries silence.
    std::vector<float> run(const std::vector<float>& input, float fastEnv, float slowEnv)
    {
        std::vector<float> out;
        out.reserve(input.size());
        for (float x : input)
        {
            if (tickDue())
                stage.controlTick(context(), attack);
            attack.fast[0] = cdv::stereo(fastEnv, 0.0f);
            attack.slow[0] = cdv::stereo(slowEnv, 0.0f);
            out.push_back(cdvtest::runSample(stage, cdv::stereo(x, 0.0f))[0]);
        }
        return out;
    }

    cdv::Aggression stage;
    cdv::AttackEnvelopes attack;
};

// Envelopes giving transient ratio 0 (steady note) and 3 (strong attack).
constexpr float kSteady[2] = {0.5f, 0.5f};
constexpr float kAttack[2] = {1.0f, 0.25f};

} // namespace

TEST(Aggression, NeutralAndItsDeadZoneAreTransparent)
{
    const auto input = cdvtest::noise(9600, 0.8f);
    for (float amount : {0.0f, 0.01f, -0.01f, 0.0049f, -0.0099f})
        for (const float* env : {kSteady, kAttack})
        {
            AggressionRig rig(cdv::kPresets[0], amount);
            EXPECT_EQ(rig.run(input, env[0], env[1]), input) << "A = " << amount;
        }
    for (float amount : {0.02f, -0.02f})
    {
        AggressionRig rig(cdv::kPresets[0], amount);
        EXPECT_NE(rig.run(input, kAttack[0], kAttack[1]), input) << "A = " << amount;
    }
}

TEST(Aggression, BiteAddsBoundedSaturatedPresenceAndPushesTransients)
{
    // Voicing 0: drive 2, transient factor 1. A loud tone in the presence band saturates the
    // clipper, so the added component reaches its ceiling 0.9 x (2/3) / 6 = 0.1 on transients.
    const float fs = 48000.0f;
    const auto tone = cdvtest::sine(3000.0f, fs, 9600, 1.0f);
    struct Case
    {
        const float* env;
        float push;    // 1 + 0.35 x A x c42 x min(r, 2)
        float ceiling; // 0.9 x A x (2/3) / h x (0.5 + 0.5 x min(r, 1))
    };
    for (const Case& c : {Case{kSteady, 1.0f, 0.05f}, Case{kAttack, 1.7f, 0.1f}})
    {
        AggressionRig rig(cdv::kPresets[0], 1.0f);
        const auto out = rig.run(tone, c.env[0], c.env[1]);
        float largestAdded = 0.0f;
        for (size_t n = 0; n < tone.size(); ++n)
            largestAdded = std::max(largestAdded, std::fabs(out[n] / c.push - tone[n]));
        EXPECT_LE(largestAdded, c.ceiling * 1.0001f);
        EXPECT_GT(largestAdded, c.ceiling * 0.99f);
    }

    // Away from the presence band nothing is added and only the transient push remains.
    AggressionRig rig(cdv::kPresets[0], 1.0f);
    const auto out = rig.run(std::vector<float>(9600, 0.2f), kAttack[0], kAttack[1]);
    EXPECT_NEAR(out.back(), 0.2f * 1.7f, 1e-5f);
}

TEST(Aggression, SoftSideDividesTheAttackAndDullsItsTop)
{
    // Full soft, transient factor 1, strong attack: the attack is divided by
    // 1 + 0.8 x 2 = 2.6, then half of its difference from the undivided 3 kHz low-pass is
    // added. Low content gets half the cut back; content near the top loses most of it.
    const float in = 0.3f;
    const float divided = in / 2.6f;

    AggressionRig low(cdv::kPresets[0], -1.0f);
    const auto lowOut = low.run(std::vector<float>(4800, in), kAttack[0], kAttack[1]);
    EXPECT_NEAR(lowOut.back(), divided + 0.5f * (in - divided), 1e-5f);

    std::vector<float> nyquist(4800);
    for (size_t n = 0; n < nyquist.size(); ++n)
        nyquist[n] = (n % 2 == 0) ? in : -in;
    AggressionRig high(cdv::kPresets[0], -1.0f);
    const auto highOut = high.run(nyquist, kAttack[0], kAttack[1]);
    const float highRatio = std::fabs(highOut.back()) / in;
    EXPECT_LT(highRatio, 0.5f * lowOut.back() / in);
    EXPECT_GT(highRatio, 0.5f / 2.6f);

    // Steady notes pass the soft side untouched.
    AggressionRig steady(cdv::kPresets[0], -1.0f);
    EXPECT_EQ(steady.run(nyquist, kSteady[0], kSteady[1]), nyquist);
}
