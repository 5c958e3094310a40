/*
 * Reports a render's progress on a stream in one of two modes fixed at construction. With a
 * terminal, a bar is redrawn in place after a carriage return; without one, a line is appended for
 * each completed tenth. Both modes use lastShown, which starts at -1 and holds a percent in bar
 * mode and a tenth count in line mode, so repeated updates print nothing new.
 */
#include "ProgressReporter.h"

#include <algorithm>
#include <unistd.h>

namespace cdvrender
{

ProgressReporter::ProgressReporter(std::string name, bool isEnabled, bool isTerminal,
                                   std::FILE* stream)
    : label(std::move(name)), enabled(isEnabled), terminal(isTerminal), out(stream)
{
}

bool ProgressReporter::stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

void ProgressReporter::update(double fraction)
{
    if (!enabled)
        return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // The tiny nudge keeps a product that falls just under a whole number from truncating one
    // lower, as with 0.29 * 100.
    const int percent = static_cast<int>(fraction * 100.0 + 1e-9);

    if (terminal)
    {
        if (percent == lastShown)
            return;
        lastShown = percent;
        constexpr int width = 32;
        const int filled = static_cast<int>(fraction * width + 1e-9);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(width - filled), '-');
        std::fprintf(out, "\r%s [%s] %3d %%", label.c_str(), bar.c_str(), percent);
        if (percent == 100)
            std::fputc('\n', out);
        std::fflush(out);
        return;
    }

    const int tenths = percent / 10;
    // A jump from 0.05 to 0.35 prints 10, 20 and 30 % in one call; tenth 0 is skipped, so 0 %
    // never prints.
    for (int t = lastShown + 1; t <= tenths; ++t)
        if (t > 0)
            std::fprintf(out, "%s: %d %%\n", label.c_str(), t * 10);
    if (tenths > lastShown)
    {
        lastShown = tenths;
        std::fflush(out);
    }
}

} // namespace cdvrender
