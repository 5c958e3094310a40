/*
 * Builds the twelve factory voicings at compile time from a table written column by column. Each
 * `col` line holds one column's value for every voicing; `voicing(i)` gathers the i-th value of
 * each line into a row, and kVoicings pairs each row with its name. `rows` and `names` then expand
 * kVoicings into the exported kPresets and kPresetNames. Static asserts make the build fail if the
 * table skips, repeats or reorders a VoicingColumn, or if the name list does not have one line per
 * voicing. At run time, presetRow limits an index to the table, and autoNs1Percent reads one
 * column of that row.
 */
#include "Voicings.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace cdv
{

namespace
{

// One column of the voicing table: its values for the twelve voicings, in voicing order.
struct ColumnValues
{
    // The column this line fills. listsEveryColumnOnceInOrder requires it to equal the line's
    // position in kColumns.
    VoicingColumn column;
    // Indexed by voicing number, 0 to kNumPresets - 1. voicing(i) reads entry i of every line.
    std::array<float, kNumPresets> values;
};

// Makes one table line from a column name and exactly kNumPresets numbers of any arithmetic type,
// converting each to float. This lets a line mix integer literals such as 240 with decimals such
// as 0.25.
template <typename... Values> constexpr ColumnValues col(VoicingColumn column, Values... values)
{
    // A line with eleven or thirteen values fails to compile here, so it cannot shift the values
    // of the later voicings.
    static_assert(sizeof...(Values) == kNumPresets, "a column has one value per voicing");
    // The fold over the pack rejects any value that is not a number, such as a string literal,
    // before the float cast is tried.
    static_assert((std::is_arithmetic_v<Values> && ...), "a column holds numbers");
    // The outer braces build ColumnValues. The inner pair initialises the std::array and its
    // built-in array from the converted pack.
    return {column, {{static_cast<float>(values)...}}};
}

// One line per voicing column, with a value per voicing, by the voicing's number (kVoicings
// below gives each number its name). Columns are listed in the order of VoicingColumn, grouped by
// the stage that reads them.
using V = VoicingColumn;
// The stages apply some values after a further step. VoicingEq applies every dB value of the EQ
// 1.6 times over: bell2Db of 3 in voicing 5 becomes 4.8 dB. It also raises every bell Q to at
// least 0.05.
constexpr ColumnValues kColumns[] = {
    // clang-format off
    // Character: 0 acoustic, 1 electric (no stage reads it)
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::family,         0,    0,    0,     0,     0,    1,    1,     1,    1,    1,    1,     1),

    // Noise clean-up (autoNs1: the AUTO button's NS1 amount; reserved: read by no stage)
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::humSensitivity, 0.25, 0.2,  0.25,  0.25,  0.2,  0.8,  1,     1,    1,    1,    1,     1),
    col(V::mudFreq,        240,  230,  250,   250,   235,  280,  300,   320,  300,  300,  300,   320),
    col(V::mudDepth,       0.8,  0.7,  0.75,  0.9,   0.6,  0.4,  0.4,   0.3,  0.35, 0.35, 0.3,   0.4),
    col(V::reserved,       6500, 6000, 6500,  7000,  6000, 5000, 4500,  4200, 4500, 4000, 4500,  4500),
    col(V::hissEmphasis,   0.7,  0.65, 0.7,   0.7,   0.75, 0.9,  1,     1,    1,    1,    1,     1),
    col(V::ns1RangeDb,     28,   26,   26,    28,    30,   34,   38,    40,   42,   38,   40,    44),
    col(V::ns1ReleaseMs,   220,  250,  200,   180,   300,  200,  120,   110,  80,   160,  120,   50),
    col(V::ns1ThresholdDb, 9,    9,    9,     9,     8,    10,   11,    11,   11,   10,   11,    12),
    col(V::autoNs1,        0.4,  0.35, 0.4,   0.45,  0.35, 0.45, 0.55,  0.55, 0.6,  0.5,  0.55,  0.65),

    // Pitch-peak tamer
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::peakFreq1,      700,  650,  800,   750,   650,  700,  800,   700,  750,  700,  750,   800),
    col(V::peakFreq2,      1150, 1100, 1300,  1250,  1100, 1200, 1400,  1200, 1300, 1150, 1250,  1350),
    col(V::peakFreq3,      1900, 1800, 2100,  2000,  1850, 2000, 2300,  2000, 2100, 1900, 2000,  2200),
    col(V::peakFreq4,      3300, 3100, 3500,  3400,  3200, 3400, 3700,  3500, 3600, 3200, 3500,  3600),
    col(V::peakStrength,   1,    0.9,  1.1,   1,     0.9,  0.9,  1.2,   1,    1,    1.1,  1,     1),

    // Voicing EQ
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::hpFreq,         70,   65,   90,    100,   60,   70,   110,   75,   160,  70,   90,    120),
    col(V::lowShelfFreq,   120,  120,  130,   150,   110,  120,  160,   120,  200,  130,  150,   180),
    col(V::lowShelfDb,     1,    0.5,  -1,    -1.5,  2.5,  0.5,  -2,    2.5,  -2,   1.5,  -0.5,  -2),
    col(V::bell1Freq,      110,  175,  220,   250,   140,  300,  400,   200,  350,  250,  300,   350),
    col(V::bell1Db,        1.5,  2.5,  -1.5,  -2,    2,    -1,   -2,    0.5,  -2.5, 0.5,  -1,    -2),
    col(V::bell1Q,         0.8,  1.6,  1,     1,     0.8,  1,    1,     0.8,  1,    0.8,  1,     1),
    col(V::bell2Freq,      400,  620,  1400,  800,   450,  950,  1600,  500,  1200, 900,  1000,  1100),
    col(V::bell2Db,        -1.5, 2,    2.5,   -1,    -1.5, 3,    3,     -3.5, 2,    -1,   0.5,   1.5),
    col(V::bell2Q,         1,    1.8,  1.4,   1,     1,    1.5,  1.3,   0.9,  1.2,  0.8,  0.9,   1),
    col(V::bell3Freq,      3200, 2600, 3200,  4500,  2800, 2400, 3000,  3000, 3500, 3200, 3500,  2800),
    col(V::bell3Db,        1.5,  2,    3,     2,     2,    1,    3,     3,    2.5,  -1.5, 2,     3),
    col(V::bell3Q,         0.9,  1.2,  1.3,   0.8,   0.9,  1,    1.4,   0.9,  1,    0.8,  0.9,   1.1),
    col(V::highShelfFreq,  9000, 8500, 10000, 11000, 9000, 8000, 9000,  7500, 9000, 7000, 10000, 8500),
    col(V::highShelfDb,    2,    1,    1.5,   4,     2.5,  -1,   1,     1,    2,    -2,   3,     1.5),

    // Swell and glide
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::swellAmount,    0,    0,    0,     0,     0,    0.85, 0,     0,    0,    0,    0,     0),
    col(V::swellRecoveryMs, 120,  120,  120,   120,   120,  140,  120,   120,  120,  120,  120,   120),
    col(V::glideMs,        0,    0,    0,     0,     0,    2.4,  0,     0,    0,    0,    0,     0),

    // Modulation
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::modDelayMs,     1.5,  1.5,  18,    1.5,   1.5,  1.2,  14,    1.5,  1.5,  6,    7.5,   1.5),
    col(V::modDepthMs,     0,    0,    0.18,  0,     0,    0.45, 0.22,  0,    0,    0.35, 2,     0),
    col(V::modRateHz,      0,    0,    0.9,   0,     0,    5.2,  1.1,   0,    0,    0.45, 0.75,  0),
    col(V::modRate2Hz,     0,    0,    1.7,   0,     0,    0,    2.3,   0,    0,    0,    0,     0),
    col(V::modWet,         0,    0,    0.38,  0,     0,    1,    0.42,  0,    0,    0.18, 0.55,  0),
    col(V::modDry,         1,    1,    1,     1,     1,    0,    1,     1,    1,    1,    0.9,   1),
    col(V::modHighPassHz,  20,   20,   400,   20,    20,   20,   600,   20,   20,   200,  150,   20),
    col(V::modStereoPhase, 0,    0,    0.5,   0,     0,    0.12, 0.5,   0,    0,    0.25, 0.25,  0),

    // Aggression
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::biteFreq,       3000, 2600, 3200,  3500,  2800, 2500, 3000,  2800, 3200, 2500, 3000,  3000),
    col(V::biteDrive,      2,    2.5,  3,     2,     1.5,  1,    3.5,   2,    2.5,  1.2,  1.8,   3),
    col(V::transientPush,  1,    1.3,  1.2,   1.1,   0.8,  0.5,  1.3,   1,    1.6,  0.7,  0.9,   1.8),

    // Leveler and compressor
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::levelerStrength, 1,    0.9,  1.2,   1.3,   0.85, 1.1,  1.6,   0.9,  1.2,  1.1,  1.2,   1.4),
    col(V::compThresholdDb, 6,    7,    5,     4,     7,    5,    3,     6,    4,    5,    4,     3),
    col(V::levelTargetDb,  -2,   -2,   -3,    -4,    -1,   -3,   -5,    -2,   -3,   -3,   -3,    -4),
    col(V::levelerRiseMs,  400,  350,  300,   250,   600,  700,  200,   350,  180,  500,  300,   120),

    // Studio quality
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::exciterFreq,    2800, 2600, 3000,  3200,  2800, 2600, 3000,  2800, 3200, 2600, 3000,  3000),
    col(V::airFreq,        8000, 7500, 8500,  9500,  8500, 7500, 8500,  8000, 9000, 7000, 9000,  9000),
    col(V::exciterDrive,   1,    1,    1.2,   1.3,   0.9,  0.9,  1.3,   1,    1.2,  0.8,  1.1,   1.2),
    col(V::tiltTargetDb,   -16,  -15,  -14,   -12,   -17,  -16,  -12,   -16,  -12,  -18,  -13,   -13),

    // Stereo width
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::widthAmount,    0.6,  0.7,  0.7,   0.9,   0.8,  0.8,  0.8,   0.6,  0.7,  0.8,  0.9,   0.4),

    // Spatial reverb
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::reverbFeedback, 0.55, 0.72, 0.6,   0.65,  0.85, 0.93, 0.78,  0.6,  0.45, 0.75, 0.85,  0.3),
    col(V::reverbDamping,  0.45, 0.5,  0.35,  0.25,  0.4,  0.35, 0.2,   0.55, 0.3,  0.6,  0.3,   0.5),
    col(V::preDelayMs,     12,   22,   15,    18,    35,   40,   10,    5,    8,    25,   30,    0),
    col(V::reverbWidth,    0.8,  1,    0.9,   1,     1,    1,    1,     0.6,  0.9,  1,    1,     0.5),
    col(V::reverbLowCutHz, 180,  200,  250,   300,   150,  200,  300,   400,  400,  180,  250,   400),
    col(V::reverbHighCutHz, 9000, 7500, 8500,  11000, 8000, 8500, 10000, 4500, 9000, 6500, 9500,  7000),
    col(V::reverbLevel,    1,    0.85, 0.9,   0.9,   1.1,  0.6,  1.2,   1.1,  0.8,  1,    1,     0.9),

    // Tape delay
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::delayBeatsL,    0.5,  0.75, 0.25,  0.5,   0.75, 1,    0.75,  0.75, 0.75, 0.75, 0.75,  0.25),
    col(V::delayBeatsR,    0.75, 1,    0.375, 0.5,   1,    1.5,  0.75,  0.75, 0.5,  1,    1,     0.25),
    col(V::delayFeedback,  0.18, 0.12, 0.2,   0.15,  0.3,  0.38, 0.28,  0.18, 0.42, 0.25, 0.33,  0.08),
    col(V::pingPong,       0,    0.2,  0.3,   0.6,   0.5,  0.5,  0.3,   0,    0.7,  0.4,  0.6,   0),
    col(V::delayHighCutHz, 4000, 3500, 4500,  6000,  3000, 3200, 4500,  3200, 5000, 2800, 4500,  4000),
    col(V::delayLowCutHz,  250,  300,  400,   400,   300,  300,  400,   300,  500,  300,  300,   500),
    col(V::wowMs,          0.15, 0.1,  0.08,  0.05,  0.2,  0.25, 0.12,  0.2,  0.05, 0.2,  0.12,  0.02),
    col(V::tapeSaturation, 0.2,  0.15, 0.2,   0.1,   0.3,  0.3,  0.35,  0.3,  0.15, 0.4,  0.2,   0.1),
    col(V::delayLevel,     0.6,  0.6,  0.5,   0.4,   0.5,  0.55, 0.5,   0.35, 0.75, 0.4,  0.5,   0.45),

    // Output
    //                     0     1     2      3      4     5     6      7     8     9     10     11
    col(V::trimDb,         0,    -2.3, 1.2,   3.1,   -1.9, 4.7,  1.4,   -0.2, 2.8,  -0.3, 1.9,   1.9),
    // clang-format on
};

// Holds when the table has exactly kNumVoicingColumns lines and line c names column c for every c.
// Together these mean each enum value appears once, so voicing() can use a column's number as the
// index of its line.
constexpr bool listsEveryColumnOnceInOrder()
{
    // The length is compared first, so the loop below never reads past the end of a short table.
    if (std::size(kColumns) != static_cast<std::size_t>(kNumVoicingColumns))
        return false;
    for (int c = 0; c < kNumVoicingColumns; ++c)
        if (static_cast<int>(kColumns[c].column) != c)
            return false;
    return true;
}
// Evaluated at compile time, so a missing, extra or misplaced line stops the build instead of
// feeding a stage the wrong values.
static_assert(listsEveryColumnOnceInOrder(),
              "the table gives every voicing column once, in the order of VoicingColumn");

// Turns the column-major table into one row: slot c of row `index` takes the value of line c for
// that voicing. The check above ensures that slot c is the one VoicingColumn c names.
constexpr VoicingRow voicing(int index)
{
    // Value-initialised to zeros before the loop. The loop then writes every one of the
    // kNumVoicingColumns slots.
    VoicingRow row{};
    // A worked example: for index 8, slot hpFreq gets 160 and slot trimDb gets 2.8.
    for (int c = 0; c < kNumVoicingColumns; ++c)
        row[static_cast<std::size_t>(c)] = kColumns[c].values[static_cast<std::size_t>(index)];
    return row;
}

// A voicing's name (its "preset" item) beside its values.
struct NamedVoicing
{
    // Display text of the "preset" item at this voicing's position.
    const char* name;
    // The voicing's values, computed at compile time by voicing().
    VoicingRow row;
};

// The twelve voicings, in the order of the "preset" parameter's items.
constexpr NamedVoicing kVoicings[] = {
    {"Classic Acoustic", voicing(0)},
    {"Spanish / Flamenco Guitar", voicing(1)},
    {"Mizrahi Acoustic / Baglama Style", voicing(2)},
    {"Modern Pop Acoustic Strum", voicing(3)},
    {"Fingerpicking & Ballad Acoustic", voicing(4)},
    {"Hawaiian Lap Steel / Glide", voicing(5)},
    {"Mizrahi Electric Kaisar Lead", voicing(6)},
    {"Classic Electric Clean", voicing(7)},
    {"Afrobeat / Tropical Pluck Electric", voicing(8)},
    {"Neo-Soul / R&B Velvet Clean", voicing(9)},
    {"80s Studio Chorus Clean", voicing(10)},
    {"Aggressive Funk / Tight Rhythm", voicing(11)},
};
// Ties the number of name lines to kNumPresets, so kPresets and kPresetNames cannot differ in
// length.
static_assert(std::size(kVoicings) == kNumPresets, "one line above per voicing");

// Expands the index pack 0 to kNumPresets - 1 into one braced list, so kPresets is a constant
// expression copied out of kVoicings.
template <std::size_t... I>
constexpr std::array<VoicingRow, kNumPresets> rows(std::index_sequence<I...>)
{
    return {{kVoicings[I].row...}};
}

// Builds kPresetNames the same way as rows, through the same pack expansion.
template <std::size_t... I>
constexpr std::array<const char*, kNumPresets> names(std::index_sequence<I...>)
{
    // The pointers refer to string literals, which have static storage duration, so they stay
    // valid for the whole run.
    return {{kVoicings[I].name...}};
}

} // namespace

// Filled at compile time: the engine's constructor may read them during static initialisation.
constexpr std::array<VoicingRow, kNumPresets> kPresets =
    rows(std::make_index_sequence<kNumPresets>());
// kPresetNames[i] names kPresets[i] for every i, because both arrays are expanded from kVoicings
// with the same index pack.
constexpr std::array<const char*, kNumPresets> kPresetNames =
    names(std::make_index_sequence<kNumPresets>());

// Never fails. The index is limited to 0 to kNumPresets - 1, and the result refers into the static
// kPresets, so it stays valid after the call.
const VoicingRow& presetRow(int index)
{
    // A negative index, such as -3, falls back to the first voicing.
    if (index < 0)
        index = 0;
    // An index past the end, such as 12 or 99, falls back to the last voicing, index 11.
    if (index > kNumPresets - 1)
        index = kNumPresets - 1;
    // Both limits have been applied above, so this lookup is always inside the array.
    return kPresets[static_cast<std::size_t>(index)];
}

// Works for any int, because presetRow limits the index. For example, preset 0 gives 40.0 and
// preset 4 gives 35.0.
float autoNs1Percent(int preset)
{
    // Multiplies by 1000 to count tenths of a percent, rounds to the nearest whole count, then
    // divides by 10. This keeps one decimal and removes float error: 0.35f times 1000 may be
    // slightly off 350, yet the result is 35.0.
    return std::round(presetRow(preset)[VoicingColumn::autoNs1] * 1000.0f) / 10.0f;
}

} // namespace cdv
