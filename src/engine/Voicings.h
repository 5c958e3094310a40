#pragma once

#include <array>
#include <cstddef>

namespace cdv
{

constexpr int kNumPresets = 12;
constexpr int kNumVoicingColumns = 69;

// The columns of a voicing row, in the row's order. Stages read the active row by these names.
enum class VoicingColumn : int
{
    family,
    humSensitivity,
    mudFreq,
    mudDepth,
    reserved,
    hissEmphasis,
    ns1RangeDb,
    ns1ReleaseMs,
    ns1ThresholdDb,
    autoNs1,
    peakFreq1,
    peakFreq2,
    peakFreq3,
    peakFreq4,
    peakStrength,
    hpFreq,
    lowShelfFreq,
    lowShelfDb,
    bell1Freq,
    bell1Db,
    bell1Q,
    bell2Freq,
    bell2Db,
    bell2Q,
    bell3Freq,
    bell3Db,
    bell3Q,
    highShelfFreq,
    highShelfDb,
    swellAmount,
    swellRecoveryMs,
    glideMs,
    modDelayMs,
    modDepthMs,
    modRateHz,
    modRate2Hz,
    modWet,
    modDry,
    modHighPassHz,
    modStereoPhase,
    biteFreq,
    biteDrive,
    transientPush,
    levelerStrength,
    compThresholdDb,
    levelTargetDb,
    levelerRiseMs,
    exciterFreq,
    airFreq,
    exciterDrive,
    tiltTargetDb,
    widthAmount,
    reverbFeedback,
    reverbDamping,
    preDelayMs,
    reverbWidth,
    reverbLowCutHz,
    reverbHighCutHz,
    reverbLevel,
    delayBeatsL,
    delayBeatsR,
    delayFeedback,
    pingPong,
    delayHighCutHz,
    delayLowCutHz,
    wowMs,
    tapeSaturation,
    delayLevel,
    trimDb
};
static_assert(static_cast<int>(VoicingColumn::trimDb) + 1 == kNumVoicingColumns,
              "one column per value of a row");

// The column n places after first, for columns that come in runs (the four peak
// frequencies, the two echo times).
constexpr VoicingColumn columnAfter(VoicingColumn first, int n)
{
    return static_cast<VoicingColumn>(static_cast<int>(first) + n);
}

// One voicing: a value per column, read by the column's name.
struct VoicingRow : std::array<float, kNumVoicingColumns>
{
    using std::array<float, kNumVoicingColumns>::operator[];
    constexpr float& operator[](VoicingColumn c) { return (*this)[static_cast<std::size_t>(c)]; }
    constexpr const float& operator[](VoicingColumn c) const
    {
        return (*this)[static_cast<std::size_t>(c)];
    }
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
