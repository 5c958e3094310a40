#pragma once

#include <cstdio>
#include <string>

namespace cdvrender
{

// Progress on stderr: a bar redrawn in place when stderr is a terminal, otherwise one plain
// line per 10 % so that logs stay readable. Silent when disabled.
class ProgressReporter
{
public:
    ProgressReporter(std::string label, bool enabled, bool terminal, std::FILE* stream = stderr);

    // Whether stderr is a terminal.
    static bool stderrIsTerminal();

    void update(double fraction);

private:
    std::string label;
    bool enabled;
    bool terminal;
    std::FILE* out;
    int lastShown = -1; // percent for the bar, tenths for the lines
};

} // namespace cdvrender
