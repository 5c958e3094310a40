/*
 * Builds output file names from voicing and input names, reducing free text to lower-case ASCII
 * words joined by single dashes.
 */
#include "OutputNames.h"

namespace cdvrender
{

std::string fileNameWords(const std::string& text)
{
    std::string words;
    bool dash = false;
    for (char c : text)
    {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Any run of other characters, non-ASCII bytes included, becomes one dash, added only
        // before a following letter or digit: "  Warm Tine! " gives "warm-tine".
        if (alnum)
        {
            if (dash && !words.empty())
                words += '-';
            words += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            dash = false;
        }
        else
            dash = true;
    }
    return words;
}

std::string voicingFileStem(int index, const std::string& voicingName)
{
    // Indices below 10 get a leading zero so that stems sort in order.
    return (index < 10 ? "0" : "") + std::to_string(index) + "-" + fileNameWords(voicingName);
}

std::string expandNamePattern(const std::string& pattern, const std::string& inputName,
                              const std::string& voicingName)
{
    std::string result;
    for (size_t i = 0; i < pattern.size();)
    {
        // Inserted text is not scanned again; other braces are copied as they are.
        if (pattern.compare(i, 6, "{name}") == 0)
        {
            result += inputName;
            i += 6;
        }
        else if (pattern.compare(i, 9, "{voicing}") == 0)
        {
            result += fileNameWords(voicingName);
            i += 9;
        }
        else
            result += pattern[i++];
    }
    return result;
}

} // namespace cdvrender
