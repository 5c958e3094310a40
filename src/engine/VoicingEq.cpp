#include "VoicingEq.h"
#include "Decibels.h"

#include "Voicings.h"

#include <algorithm>
#include <cmath>

namespace cdv
{

namespace
{

constexpr float kHighPassDamping = 1.0f / 0.707f;

// The voicing's gains are applied 1.6 times over: the table is written in gentle steps.
float voicingGain(float db)
{
    return dbToGain(1.6f * db);
}

} // namespace

void VoicingEq::reset()
{
    State& ch = state;
    for (StereoSvf& f : ch.filters)
        f.clear();
    ch.lowShelf.clear();
    ch.highShelf.clear();
}

void VoicingEq::setVoicing(const VoicingRow& voicing)
{
    const float fs = sampleRate;
    // Each bell's frequency, gain and Q.
    struct BellColumns
    {
        VoicingColumn freq, db, q;
    };
    using V = VoicingColumn;
    constexpr BellColumns kBellColumns[kBells] = {{V::bell1Freq, V::bell1Db, V::bell1Q},
                                                  {V::bell2Freq, V::bell2Db, V::bell2Q},
                                                  {V::bell3Freq, V::bell3Db, V::bell3Q}};

    const float highPassG = prewarp(voicing[VoicingColumn::hpFreq], fs);
    const float lowShelfC = onePole(voicing[VoicingColumn::lowShelfFreq], fs);
    const float highShelfC = onePole(voicing[VoicingColumn::highShelfFreq], fs);
    float bellG[kBells];
    float bellK[kBells];
    for (int i = 0; i < kBells; ++i)
    {
        bellG[i] = prewarp(voicing[kBellColumns[i].freq], fs);
        bellK[i] = 1.0f / std::max(voicing[kBellColumns[i].q], 0.05f);
        bellLinear[i] = voicingGain(voicing[kBellColumns[i].db]);
    }
    lowShelfLinear = voicingGain(voicing[VoicingColumn::lowShelfDb]);
    highShelfLinear = voicingGain(voicing[VoicingColumn::highShelfDb]);

    State& ch = state;
    for (StereoSvf& f : ch.filters)
    {
        f.setLaneCoefficients(0, highPassG, kHighPassDamping);
        for (int i = 0; i < kBells; ++i)
            f.setLaneCoefficients(i + 1, bellG[i], bellK[i]);
    }
    ch.lowShelf.setCoefficient(lowShelfC);
    ch.highShelf.setCoefficient(highShelfC);
    // As the plain filters compute it: -k times the band, (gain - 1) k times the band.
    const StereoSample k = ch.filters[0].k;
    bandMix[0] = -k[0];
    for (int i = 0; i < kBells; ++i)
        bandMix[i + 1] = (bellLinear[i] - 1.0f) * k[i + 1];
    // The same filters two to a vector, each for both channels, for the stereo run: filter j in
    // lanes 2 (j % 2) and 2 (j % 2) + 1 of pair j / 2.
    for (int j = 0; j <= kBells; ++j)
        for (int c = 0; c < 2; ++c)
        {
            const int lane = 2 * (j % 2) + c;
            pairs[j / 2].setLaneCoefficients(lane, j == 0 ? highPassG : bellG[j - 1],
                                             j == 0 ? kHighPassDamping : bellK[j - 1]);
            pairMix[j / 2][lane] = bandMix[j];
        }
}

} // namespace cdv
