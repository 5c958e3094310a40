/*
 * Tracks several renders that run at once. It keeps one stage and one fraction per label behind a
 * single mutex, so workers can call started, update and finished from their own threads. overall
 * averages the files, counting a done file as 1. On a terminal a status line is redrawn in place
 * with carriage returns; each finish first clears it, prints its own line, then redraws it.
 * Otherwise only start and finish lines are printed, and update only records the fraction.
 */
#include "BatchProgress.h"

#include <algorithm>

namespace cdvrender
{
namespace
{
// A longer status is cut to 97 characters plus "...", which keeps it on one line so the carriage
// return can overwrite it.
constexpr size_t kStatusWidth = 100; // fits a common terminal; longer lines would wrap
// A running file is capped just below whole, so the bar reaches 100 % only when finished() is
// called.
constexpr double kMostOfARunningFile = 0.99;
} // namespace

BatchProgress::BatchProgress(std::vector<std::string> names, bool isEnabled, bool isTerminal,
                             std::FILE* stream)
    : labels(std::move(names)), fractions(labels.size(), 0.0),
      stages(labels.size(), Stage::waiting), enabled(isEnabled), terminal(isTerminal), out(stream)
{
}

double BatchProgress::overall() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return overallLocked();
}

double BatchProgress::overallLocked() const
{
    // No labels counts as complete, and this also avoids dividing by zero.
    if (labels.empty())
        return 1.0;
    double sum = 0.0;
    for (size_t i = 0; i < labels.size(); ++i)
        sum += stages[i] == Stage::done ? 1.0 : fractions[i];
    return sum / static_cast<double>(labels.size());
}

void BatchProgress::started(int index)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // The index must lie within labels; nothing here checks it.
    const auto i = static_cast<size_t>(index);
    stages[i] = Stage::running;
    fractions[i] = 0.0;
    if (!enabled)
        return;
    if (terminal)
        drawStatusLocked(true);
    else
    {
        std::fprintf(out, "[%d/%zu] %s: started\n", index + 1, labels.size(), labels[i].c_str());
        std::fflush(out);
    }
}

void BatchProgress::update(int index, double fraction)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // A render's own progress reaches its end before its files are in place; the file counts
    // as whole only once it has finished.
    fractions[static_cast<size_t>(index)] = std::clamp(fraction, 0.0, kMostOfARunningFile);
    // Plain-line mode prints nothing on update, so logs get only start and finish lines.
    if (enabled && terminal)
        drawStatusLocked(false);
}

void BatchProgress::finished(int index, const std::string& failure)
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto i = static_cast<size_t>(index);
    stages[i] = Stage::done;
    fractions[i] = 1.0;
    ++finishedCount;
    if (!enabled)
        return;
    // The status line is erased first, so the finish line does not start after its text.
    if (terminal)
        clearStatusLocked();
    // The share of files finished, as the line counts them; the status line above shows the
    // running files' parts as well.
    const int percent = finishedCount * 100 / static_cast<int>(labels.size());
    std::fprintf(out, "[%d/%zu] %s: %s (%d of %zu finished, %d %%)\n", index + 1, labels.size(),
                 labels[i].c_str(), failure.empty() ? "done" : ("failed: " + failure).c_str(),
                 finishedCount, labels.size(), percent);
    // Forced, because the line was just cleared and lastStatus is empty.
    if (terminal)
        drawStatusLocked(true);
    std::fflush(out);
}

void BatchProgress::clearStatusLocked()
{
    // Spaces as wide as the last status overwrite it, and the second \r returns to the line's
    // start for the next text.
    if (!lastStatus.empty())
        std::fprintf(out, "\r%*s\r", static_cast<int>(lastStatus.size()), "");
    lastStatus.clear();
}

void BatchProgress::drawStatusLocked(bool force)
{
    const double all = overallLocked();
    constexpr int width = 24;
    // 24 cells: overall 0.5 fills 12 '#' and 12 '-'. The tiny epsilon stops an exact value such as
    // 0.25 × 24 from truncating one cell short through rounding.
    const int filled = static_cast<int>(all * width + 1e-9);
    std::string status = "[" + std::string(static_cast<size_t>(filled), '#') +
                         std::string(static_cast<size_t>(width - filled), '-') + "] " +
                         std::to_string(static_cast<int>(all * 100.0 + 1e-9)) + " %";
    for (size_t i = 0; i < labels.size(); ++i)
        if (stages[i] == Stage::running)
            status += "  " + labels[i] + " " +
                      std::to_string(static_cast<int>(fractions[i] * 100.0 + 1e-9)) + "%";
    if (status.size() > kStatusWidth)
        status = status.substr(0, kStatusWidth - 3) + "...";
    // Unforced redraws are skipped when the text is unchanged, which cuts writes from frequent
    // update calls.
    if (!force && status == lastStatus)
        return;
    clearStatusLocked();
    std::fputs(status.c_str(), out);
    lastStatus = status;
    // Once every file is done, a newline ends the status line and lastStatus is cleared, so later
    // output starts on a fresh line and nothing erases the final status.
    if (finishedCount == static_cast<int>(labels.size()))
    {
        std::fputc('\n', out);
        lastStatus.clear();
    }
    std::fflush(out);
}

} // namespace cdvrender
