#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace cdvrender
{

// Progress of several renders running at once, on stderr: on a terminal one status line
// redrawn in place (overall, then each running file) with a line above it as each file ends;
// otherwise one plain line as each file starts and ends, so logs stay readable. Workers call
// it from their own threads. Silent when disabled.
class BatchProgress
{
public:
    BatchProgress(std::vector<std::string> labels, bool enabled, bool terminal,
                  std::FILE* stream = stderr);

    void started(int index);
    void update(int index, double fraction);
    // The file's failure message, or empty when it was written.
    void finished(int index, const std::string& failure);

    // Overall progress as a fraction: finished files count whole, running ones by their part.
    double overall() const;

private:
    enum class Stage
    {
        waiting,
        running,
        done,
    };

    double overallLocked() const;
    void drawStatusLocked(bool force);
    void clearStatusLocked();

    mutable std::mutex mutex;
    std::vector<std::string> labels;
    std::vector<double> fractions;
    std::vector<Stage> stages;
    int finishedCount = 0;
    bool enabled;
    bool terminal;
    std::FILE* out;
    std::string lastStatus;
};

} // namespace cdvrender
