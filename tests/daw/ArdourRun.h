#pragma once

#include <string>
#include <vector>

// Runs Ardour's headless session tool on the session script, in a folder of its own with a
// private home, so that only this build's plug-ins are found and no settings or plug-in
// caches of the machine take part.
namespace cdvdaw
{
// The tab-separated records the script printed.
class Records
{
public:
    void add(std::vector<std::string> fields) { lines.push_back(std::move(fields)); }
    std::vector<std::vector<std::string>> all(const std::string& kind) const;
    // The first record of this kind for this track; empty when there is none.
    std::vector<std::string> first(const std::string& kind, const std::string& track) const;
    // The file path of a "source" or "render" record for a track's channel; throws when absent.
    std::string path(const std::string& kind, const std::string& track, int channel) const;

private:
    std::vector<std::vector<std::string>> lines;
};

class ArdourRun
{
public:
    ArdourRun();
    ~ArdourRun();
    ArdourRun(const ArdourRun&) = delete;
    ArdourRun& operator=(const ArdourRun&) = delete;

    // Runs the script once on the named session with job.mode = mode, job.tracks = tracks (a
    // Lua table), job.length = length and the extra Lua assignments to job fields. Throws with
    // the tool's output when it fails.
    Records session(const std::string& name, const std::string& mode, const std::string& tracks,
                    int length, const std::vector<std::string>& extra);

    const std::string& folder() const { return root; }

    // The lines of every run's output so far that report a warning or an error, as Ardour's
    // log window would show them (the run's name first).
    std::vector<std::string> logProblems() const;

private:
    std::string environment() const;
    static std::string vst3Bundle();
    static std::string lv2Bundle();

    std::string root;
    int runs = 0;
    bool failed = false;
    std::vector<std::string> logs; // tag and path of each run's output
};
} // namespace cdvdaw
