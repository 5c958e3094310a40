/*
 * Turns parameter values into the texts hosts and the editor show, reads typed numbers back, and
 * names delay times as note divisions. Every function is a plain function of its argument, except
 * biteSoftText, which also reads the aggression row of the parameter table. The percent and
 * bite/soft texts share roundHalfEven.
 */
#include "ParameterText.h"

#include "engine/ParameterTable.h"

#include <cmath>
#include <cstdio>

namespace cdv::text
{

// The work is done in double, so the fraction of any float is exact. 2.5 gives floor 2, fraction
// 0.5 and an even result, so 2. 3.5 gives 4. -2.5 gives floor -3, which is odd, so -2.
long roundHalfEven(float value)
{
    const double v = static_cast<double>(value);
    const double lower = std::floor(v);
    const double fraction = v - lower;
    long result = static_cast<long>(lower);
    // For negative odd numbers, result % 2 is -1, which still counts as odd here.
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

std::string switchText(bool on)
{
    return on ? "On" : "Off";
}

std::string percentText(float value)
{
    // 12.5 reads "12 %", and 13.5 reads "14 %".
    return std::to_string(roundHalfEven(value)) + " %";
}

std::string biteSoftText(float value)
{
    const auto& aggression = parameterInfo(Parameter::aggression);
    // Steps are counted from the middle of the range and shown doubled: a value 3 above the middle
    // reads "Bite +6", and one 3 below reads "Soft 6".
    const float middle = 0.5f * (aggression.minimum + aggression.maximum);
    const long d = roundHalfEven(value - middle);
    if (d == 0)
        return "Neutral";
    if (d > 0)
        return "Bite +" + std::to_string(2 * d);
    return "Soft " + std::to_string(-2 * d);
}

std::string decibelText(float value)
{
    char buffer[64];
    // The plus sign starts only above 0.04, so 0.03 reads "0.0 dB" and not "+0.0 dB".
    std::snprintf(buffer, sizeof(buffer), "%s%.1f dB", value > 0.04f ? "+" : "",
                  static_cast<double>(value));
    return buffer;
}

// Only digits, '-' and '.' are kept, so "-6.5 dB" becomes "-6.5". Parsing stops at the first
// character out of place: "1.2.3" gives 1.2, and "5-3" gives 5.
float numberFromText(const std::string& text)
{
    std::string kept;
    for (char ch : text)
        if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.')
            kept += ch;

    size_t i = 0;
    double sign = 1.0;
    if (i < kept.size() && kept[i] == '-')
    {
        sign = -1.0;
        ++i;
    }
    double value = 0.0;
    bool anyDigit = false;
    while (i < kept.size() && kept[i] >= '0' && kept[i] <= '9')
    {
        value = value * 10.0 + (kept[i] - '0');
        anyDigit = true;
        ++i;
    }
    if (i < kept.size() && kept[i] == '.')
    {
        ++i;
        double scale = 0.1;
        while (i < kept.size() && kept[i] >= '0' && kept[i] <= '9')
        {
            value += (kept[i] - '0') * scale;
            scale *= 0.1;
            anyDigit = true;
            ++i;
        }
    }
    // Text without digits, such as "-" or "dB", gives 0.
    return anyDigit ? static_cast<float>(sign * value) : 0.0f;
}

namespace
{
struct NoteDivision
{
    float beats;
    const char* name;
};

// The entries ascend by beat count, which noteDivisionName relies on to break ties.
const NoteDivision kNoteDivisions[] = {
    {0.25f, "1/16"}, {1.0f / 3.0f, "1/8T"}, {0.375f, "1/16."}, {0.5f, "1/8"}, {2.0f / 3.0f, "1/4T"},
    {0.75f, "1/8."}, {1.0f, "1/4"},         {1.5f, "1/4."},    {2.0f, "1/2"},
};
} // namespace

const char* noteDivisionName(float beats)
{
    // Because the comparison is strict, on equal distance the earlier and shorter entry stays. For
    // example, 0.875 is 0.125 from both 0.75 and 1.0, so the result is "1/8.".
    const NoteDivision* best = &kNoteDivisions[0];
    float bestDistance = std::fabs(beats - best->beats);
    for (const auto& division : kNoteDivisions)
    {
        const float distance = std::fabs(beats - division.beats);
        if (distance < bestDistance)
        {
            best = &division;
            bestDistance = distance;
        }
    }
    return best->name;
}

} // namespace cdv::text
