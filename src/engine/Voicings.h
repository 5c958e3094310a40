#pragma once

#include <array>

namespace cdv
{

constexpr int kNumPresets = 12;
constexpr int kNumVoicingColumns = 69;

using VoicingRow = std::array<float, kNumVoicingColumns>;

// Column indices of a voicing row. Stages read the active row by these numbers.
enum VoicingColumn : int
{
    family = 0,
    humSensitivity = 1,
    mudFreq = 2,
    mudDepth = 3,
    reserved = 4,
    hissEmphasis = 5,
    ns1RangeDb = 6,
    ns1ReleaseMs = 7,
    ns1ThresholdDb = 8,
    autoNs1 = 9,
    peakFreq1 = 10,
    peakFreq2 = 11,
    peakFreq3 = 12,
    peakFreq4 = 13,
    peakStrength = 14,
    hpFreq = 15,
    lowShelfFreq = 16,
    lowShelfDb = 17,
    bell1Freq = 18,
    bell1Db = 19,
    bell1Q = 20,
    bell2Freq = 21,
    bell2Db = 22,
    bell2Q = 23,
    bell3Freq = 24,
    bell3Db = 25,
    bell3Q = 26,
    highShelfFreq = 27,
    highShelfDb = 28,
    swellAmount = 29,
    swellRecoveryMs = 30,
    glideMs = 31,
    modDelayMs = 32,
    modDepthMs = 33,
    modRateHz = 34,
    modRate2Hz = 35,
    modWet = 36,
    modDry = 37,
    modHighPassHz = 38,
    modStereoPhase = 39,
    biteFreq = 40,
    biteDrive = 41,
    transientPush = 42,
    levelerStrength = 43,
    compThresholdDb = 44,
    levelTargetDb = 45,
    levelerRiseMs = 46,
    exciterFreq = 47,
    airFreq = 48,
    exciterDrive = 49,
    tiltTargetDb = 50,
    widthAmount = 51,
    reverbFeedback = 52,
    reverbDamping = 53,
    preDelayMs = 54,
    reverbWidth = 55,
    reverbLowCutHz = 56,
    reverbHighCutHz = 57,
    reverbLevel = 58,
    delayBeatsL = 59,
    delayBeatsR = 60,
    delayFeedback = 61,
    pingPong = 62,
    delayHighCutHz = 63,
    delayLowCutHz = 64,
    wowMs = 65,
    tapeSaturation = 66,
    delayLevel = 67,
    trimDb = 68
};

// The twelve factory voicings, in the order of the "preset" parameter's items, and their
// names (the items' texts).
extern const std::array<VoicingRow, kNumPresets> kPresets;
extern const std::array<const char*, kNumPresets> kPresetNames;
constexpr int kNumPresetNames = kNumPresets;

// Row lookup with the index limited to the table.
const VoicingRow& presetRow(int index);

// NS1 in percent, to one decimal, that the AUTO button sets for a voicing (index limited to
// the table as presetRow does).
float autoNs1Percent(int preset);

} // namespace cdv
