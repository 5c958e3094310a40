// The pipelined notch cascade against the plain one: one Svf per notch and channel, each
// notch taking what the one before left, sample by sample. Every count of notches in use and
// slice lengths from one sample to a full control interval must give the same bits, and the
// notches out of use must keep their state.
#include "engine/NotchCascade.h"
#include "signals/Noise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr float kFs = 48000.0f;
constexpr float kDamping = 1.0f / 16.0f;

struct PlainCascade
{
    cdv::Svf notch[2][cdv::NotchCascade::kMaxNotches];
    float depth[cdv::NotchCascade::kMaxNotches] = {};
    int active = 0;

    float process(int c, float x)
    {
        for (int h = 0; h < active; ++h)
            x = x - depth[h] * notch[c][h].normBand(notch[c][h].step(x));
        return x;
    }
};

} // namespace

TEST(NotchCascade, MatchesThePlainCascadeForEveryCountAndSliceLength)
{
    for (int active = 0; active <= cdv::NotchCascade::kMaxNotches; ++active)
        for (int slice : {1, 2, 3, 5, 17, 32})
            for (int channels : {1, 2})
            {
                cdv::NotchCascade pipelined;
                PlainCascade plain;
                for (int h = 0; h < cdv::NotchCascade::kMaxNotches; ++h)
                {
                    const float g = cdv::prewarp(60.0f * static_cast<float>(h + 1), kFs);
                    pipelined.tune(h, g, kDamping);
                    for (auto& channel : plain.notch)
                        channel[h].setCoefficients(g, kDamping);
                    const float depth = 0.99f - 0.1f * static_cast<float>(h);
                    pipelined.setDepth(h, depth);
                    plain.depth[h] = depth;
                }
                pipelined.active = active;
                plain.active = active;

                cdvsig::Noise noise(99u);
                std::vector<cdv::StereoSample> block(static_cast<size_t>(slice));
                for (int pass = 0; pass < 2400 / slice; ++pass)
                {
                    for (cdv::StereoSample& s : block)
                        s = cdv::stereo(noise.next(), noise.next());
                    const std::vector<cdv::StereoSample> in = block;
                    pipelined.process(block.data(), slice, channels);
                    for (int i = 0; i < slice; ++i)
                        for (int c = 0; c < channels; ++c)
                            ASSERT_EQ(block[static_cast<size_t>(i)][c],
                                      plain.process(c, in[static_cast<size_t>(i)][c]))
                                << "notches " << active << " slice " << slice << " channel " << c
                                << " pass " << pass << " sample " << i;
                    if (channels == 1)
                        for (int i = 0; i < slice; ++i) // the unused lane is left alone
                            ASSERT_EQ(block[static_cast<size_t>(i)][1],
                                      in[static_cast<size_t>(i)][1]);
                }
                // Notches out of use never moved.
                for (int h = active; h < cdv::NotchCascade::kMaxNotches; ++h)
                    for (int c = 0; c < 2; ++c)
                        EXPECT_EQ(pipelined.bank[c][h / 4].ic1[h % 4], 0.0f)
                            << "notch " << h << " channel " << c;
            }
}
