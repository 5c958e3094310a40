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
    ch.highPass.clear();
    ch.lowShelf.clear();
    ch.highShelf.clear();
    for (StereoSvf& f : ch.bell)
        f.clear();
}

void VoicingEq::setVoicing(const float* voicing)
{
    const float fs = sampleRate;
    constexpr int kBellColumns[kBells][3] = {
        {bell1Freq, bell1Db, bell1Q}, {bell2Freq, bell2Db, bell2Q}, {bell3Freq, bell3Db, bell3Q}};

    const float highPassG = prewarp(voicing[hpFreq], fs);
    const float lowShelfC = onePole(voicing[lowShelfFreq], fs);
    const float highShelfC = onePole(voicing[highShelfFreq], fs);
    float bellG[kBells];
    float bellK[kBells];
    for (int i = 0; i < kBells; ++i)
    {
        bellG[i] = prewarp(voicing[kBellColumns[i][0]], fs);
        bellK[i] = 1.0f / std::max(voicing[kBellColumns[i][2]], 0.05f);
        bellLinear[i] = voicingGain(voicing[kBellColumns[i][1]]);
    }
    lowShelfLinear = voicingGain(voicing[lowShelfDb]);
    highShelfLinear = voicingGain(voicing[highShelfDb]);

    State& ch = state;
    ch.highPass.setCoefficients(highPassG, kHighPassDamping);
    ch.lowShelf.setCoefficient(lowShelfC);
    ch.highShelf.setCoefficient(highShelfC);
    for (int i = 0; i < kBells; ++i)
        ch.bell[i].setCoefficients(bellG[i], bellK[i]);
}

} // namespace cdv
