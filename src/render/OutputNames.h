#pragma once

#include <string>

namespace cdvrender
{

// A text as lower-case words joined by dashes, for file names: "Neo-Soul / R&B" ->
// "neo-soul-r-b".
std::string fileNameWords(const std::string& text);

// The file stem of a voicing's files: "07-classic-electric-clean".
std::string voicingFileStem(int index, const std::string& voicingName);

// A batch output's file name: the pattern with "{name}" replaced by the input's name without
// its extension and "{voicing}" by the voicing's name in file-name form.
std::string expandNamePattern(const std::string& pattern, const std::string& inputName,
                              const std::string& voicingName);

} // namespace cdvrender
