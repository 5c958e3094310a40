/*
 * Turns command-line text into parameter values and builds the parameter listing.
 * resolveParameterValue first tries the parameter's own value texts. Failing that, it takes a
 * voicing index for choice parameters, switch words for booleans, or otherwise a leading number
 * checked against the range. applySetting looks the parameter up by ID, resolves the text and sets
 * it. Every rejection is a usage Failure quoting the ID and the raw text, with the legal forms
 * spelled out.
 */
#include "ParameterAssignment.h"

#include "engine/Voicings.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

namespace cdvrender
{
namespace
{

std::string trimmed(const std::string& text)
{
    // Only spaces and tabs are trimmed; text that is all blanks gives an empty string.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// One line per voicing, the indices right-aligned so that every name starts in one column.
std::string presetList()
{
    // The width of the largest index: with 12 names that is "11", so index 3 prints as " 3".
    const int indexWidth = static_cast<int>(std::to_string(cdv::kNumPresetNames - 1).size());
    std::string list;
    for (int i = 0; i < cdv::kNumPresetNames; ++i)
        list += "\n  " + juce::String(i).paddedLeft(' ', indexWidth).toStdString() + "  " +
                cdv::kPresetNames[i];
    return list;
}

// The renderer counts voicings from 0, as the parameter's values and scripts do; the editor's
// preset box counts them from 1.
std::string editorNumbering()
{
    return "the editor's preset box numbers them 1-" + std::to_string(cdv::kNumPresetNames) +
           ", so its 1 is index 0";
}

// The legal values of a parameter, as normalised values, in ascending order.
std::vector<float> legalValues(const juce::RangedAudioParameter& p)
{
    std::vector<float> values;
    const auto& range = p.getNormalisableRange();
    if (range.interval > 0.0f)
    {
        // Example: a range of 0 to 10 with an interval of 0.5 gives 21 values, each converted to
        // its normalised form.
        const int count =
            static_cast<int>(std::lround((range.end - range.start) / range.interval)) + 1;
        for (int i = 0; i < count; ++i)
            values.push_back(p.convertTo0to1(range.start + static_cast<float>(i) * range.interval));
    }
    else
    {
        // Without an interval, the step count (at least 2) spreads values evenly over 0 to 1: 3
        // steps give 0, 0.5 and 1.
        const int steps = std::max(2, p.getNumSteps());
        for (int i = 0; i < steps; ++i)
            values.push_back(static_cast<float>(i) / static_cast<float>(steps - 1));
    }
    return values;
}

// The legal value whose text is exactly `text`; the middle one when several share it.
std::optional<float> valueFromOwnText(const juce::RangedAudioParameter& p, const std::string& text)
{
    std::vector<float> matches;
    for (float v : legalValues(p))
        if (p.getText(v, 0).toStdString() == text)
            matches.push_back(v);
    if (matches.empty())
        return std::nullopt;
    // Several legal values can show the same rounded text; the middle one is taken, e.g. the
    // second of 3 matches or the third of 4.
    return matches[matches.size() / 2];
}

// A number at the start of the text: what a host's "type a value" box would read.
std::optional<double> leadingNumber(const std::string& text)
{
    // Only a prefix is matched, so units may follow ("-6 dB" gives -6), and an exponent is not
    // part of it ("1e3" gives 1).
    static const std::regex number(R"(^[+-]?(\d+\.?\d*|\.\d+))");
    std::smatch match;
    if (!std::regex_search(text, match, number))
        return std::nullopt;
    return std::strtod(match.str().c_str(), nullptr);
}

std::optional<int> wholeNumber(const std::string& text)
{
    // The whole text must be an integer: "3" passes, "3.0" does not.
    static const std::regex whole(R"(^[+-]?\d+$)");
    if (!std::regex_match(text, whole))
        return std::nullopt;
    return std::atoi(text.c_str());
}

std::string textExamples(const juce::RangedAudioParameter& p)
{
    const auto values = legalValues(p);
    // The low end, the default and the high end, skipping a text already shown.
    const float picks[] = {values.front(), p.getDefaultValue(), values.back()};
    std::string examples;
    for (float v : picks)
    {
        const auto quotedText = "\"" + p.getText(v, 0).toStdString() + "\"";
        if (examples.find(quotedText) == std::string::npos)
            examples += (examples.empty() ? "" : ", ") + quotedText;
    }
    return examples;
}

} // namespace

std::variant<ResolvedValue, Failure> resolveParameterValue(const juce::RangedAudioParameter& p,
                                                           const std::string& rawText)
{
    const std::string id = p.getParameterID().toStdString();
    const std::string text = trimmed(rawText);
    // Messages quote the raw, untrimmed text as given.
    auto nothing = [&](const std::string& why) -> Failure {
        return {exitUsage, id + "=\"" + rawText + "\": " + why};
    };

    if (text.empty())
        return nothing("no value given");

    const auto& range = p.getNormalisableRange();
    // Exact value texts are tried before any number reading, so a voicing name or a shown text
    // such as "Off" resolves without parsing.
    if (const auto own = valueFromOwnText(p, text))
        return ResolvedValue{p.convertFrom0to1(*own)};

    if (dynamic_cast<const juce::AudioParameterChoice*>(&p) != nullptr)
    {
        const auto index = wholeNumber(text);
        // Choice indices are checked against the range in index units, and the value returned is
        // the index itself.
        if (!index || static_cast<float>(*index) < range.start ||
            static_cast<float>(*index) > range.end)
            return nothing("not an index " + std::to_string(static_cast<int>(range.start)) + "-" +
                           std::to_string(static_cast<int>(range.end)) +
                           " nor an exact voicing name (" + editorNumbering() +
                           "):" + presetList());
        return ResolvedValue{static_cast<float>(*index)};
    }

    if (p.isBoolean())
    {
        const auto lower = juce::String(text).toLowerCase();
        const bool word =
            juce::StringArray{"on", "yes", "true", "off", "no", "false"}.contains(lower);
        // The word check ignores case, but the original text is what goes to getValueForText.
        if (!word && !wholeNumber(text))
            return nothing("a switch takes on/off, yes/no, true/false, 1 or 0");
        return ResolvedValue{p.convertFrom0to1(p.getValueForText(text))};
    }

    const auto requested = leadingNumber(text);
    if (!requested)
        return nothing("neither a number in the parameter's units nor one of its value texts "
                       "(such as " +
                       textExamples(p) + ")");
    // Out of range is a mistake like any other: a render at a value other than the one asked
    // for would pass unnoticed in a batch.
    if (*requested < range.start || *requested > range.end)
        return nothing("outside the range " + p.getText(0.0f, 0).toStdString() + " to " +
                       p.getText(1.0f, 0).toStdString());
    // The leading number only gates the range; the conversion itself is left to the parameter's
    // own text parser, applied to the full text.
    return ResolvedValue{p.convertFrom0to1(p.getValueForText(text))};
}

std::string validParameterIds()
{
    std::string list;
    for (const char* id : cdv::ids::all)
        list += (list.empty() ? "" : ", ") + std::string(id);
    return list;
}

MaybeFailure applySetting(CindervaleAudioProcessor& processor, const ParameterSetting& setting)
{
    auto* parameter = processor.apvts.getParameter(setting.id);
    if (parameter == nullptr)
        return Failure{exitUsage, "unknown parameter ID \"" + setting.id +
                                      "\"; valid IDs: " + validParameterIds()};

    const auto resolved = resolveParameterValue(*parameter, setting.text);
    if (const auto* failure = std::get_if<Failure>(&resolved))
        return *failure;

    const float value = std::get<ResolvedValue>(resolved).value;
    // The resolved value is in the parameter's units, so it is normalised again for
    // setValueNotifyingHost.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    return std::nullopt;
}

std::string parameterListing(CindervaleAudioProcessor& processor)
{
    std::string out = "Parameters (--set ID=VALUE; a number in the units shown or a value text):\n";
    for (const char* id : cdv::ids::all)
    {
        const auto* p = processor.apvts.getParameter(id);
        const auto& range = p->getNormalisableRange();
        std::string kind;
        if (dynamic_cast<const juce::AudioParameterChoice*>(p) != nullptr)
            kind = "index 0-" + std::to_string(cdv::kNumPresets - 1) + " or a voicing name";
        else if (p->isBoolean())
            kind = "On / Off";
        else
            kind = juce::String(range.start, 0).toStdString() + " to " +
                   juce::String(range.end, 0).toStdString() + ", texts like " + textExamples(*p);
        // Column widths of 11 for the ID and 22 for the name keep the listing aligned.
        out += "  " + juce::String(id).paddedRight(' ', 11).toStdString() +
               p->getName(64).paddedRight(' ', 22).toStdString() + "default \"" +
               p->getText(p->getDefaultValue(), 0).toStdString() + "\"; " + kind + "\n";
    }
    out += "\nVoicings (--preset INDEX or --preset NAME; " + editorNumbering() + "):";
    out += presetList() + "\n";
    return out;
}

std::vector<std::pair<std::string, std::string>> currentSettings(CindervaleAudioProcessor& p)
{
    std::vector<std::pair<std::string, std::string>> settings;
    for (const char* id : cdv::ids::all)
        settings.emplace_back(id, p.apvts.getParameter(id)->getCurrentValueAsText().toStdString());
    return settings;
}

} // namespace cdvrender
