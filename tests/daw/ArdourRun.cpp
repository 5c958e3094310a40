#include "ArdourRun.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace cdvdaw
{
namespace fs = std::filesystem;

std::vector<std::vector<std::string>> Records::all(const std::string& kind) const
{
    std::vector<std::vector<std::string>> out;
    for (const auto& l : lines)
        if (!l.empty() && l[0] == kind)
            out.push_back(l);
    return out;
}

std::vector<std::string> Records::first(const std::string& kind, const std::string& track) const
{
    for (const auto& l : lines)
        if (l.size() > 1 && l[0] == kind && l[1] == track)
            return l;
    return {};
}

std::string Records::path(const std::string& kind, const std::string& track, int channel) const
{
    for (const auto& l : lines)
        if (l.size() == 4 && l[0] == kind && l[1] == track && l[2] == std::to_string(channel))
            return l[3];
    throw std::runtime_error("Ardour reported no " + kind + " file for " + track + " channel " +
                             std::to_string(channel));
}

ArdourRun::ArdourRun()
{
    // A folder no other process can pick: the build's own, made unique by mkdtemp.
    std::string pattern = std::string(CINDERVALE_DAW_WORK_DIR) + "/ardour-XXXXXX";
    fs::create_directories(CINDERVALE_DAW_WORK_DIR);
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a work folder under " CINDERVALE_DAW_WORK_DIR);
    root = pattern;
    fs::create_directories(root + "/home");

    // The session tool reads VST3 plug-ins from Ardour's scan cache only; fill the private
    // cache with this build's VST3, as Ardour's editor does when it discovers a plug-in.
    // Its cache is keyed by the module's path as found along VST3_PATH, so both name the
    // bundle by the same plain path.
    const std::string scan = environment() +
                             " LD_LIBRARY_PATH='" CINDERVALE_ARDOUR_LIB_DIR
                             "' '" CINDERVALE_VST3_SCANNER "' -q -f '" +
                             vst3Bundle() + "' > '" + root + "/vst3-scan.log' 2>&1 < /dev/null";
    if (std::system(scan.c_str()) != 0)
        throw std::runtime_error("Ardour's VST3 scanner failed on this build's VST3; see " + root +
                                 "/vst3-scan.log");
}

std::string ArdourRun::environment() const
{
    // Only this build's bundles: a private home hides ~/.lv2, ~/.vst3 and Ardour's settings
    // and caches; the plug-in paths name the build's folders (and Debian's own LV2 folder).
    // No display: the plug-ins would otherwise open whatever X server answers at :0 (another
    // test's, say) and die with it when it goes.
    return "env DISPLAY=:none HOME='" + root + "/home' XDG_CONFIG_HOME='" + root +
           "/home/.config' XDG_CACHE_HOME='" + root + "/home/.cache' XDG_DATA_HOME='" + root +
           "/home/.local/share' LV2_PATH='" + fs::path(lv2Bundle()).parent_path().string() +
           ":/usr/lib/lv2' VST3_PATH='" + fs::path(vst3Bundle()).parent_path().string() + "'";
}

std::string ArdourRun::vst3Bundle()
{
    return fs::canonical(CINDERVALE_VST3_BUNDLE).string();
}

std::string ArdourRun::lv2Bundle()
{
    return fs::canonical(CINDERVALE_LV2_BUNDLE).string();
}

ArdourRun::~ArdourRun()
{
    // Kept when a test failed, for a look at the sessions; CINDERVALE_KEEP_DAW keeps it always.
    if (std::getenv("CINDERVALE_KEEP_DAW") == nullptr && !failed)
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
}

Records ArdourRun::session(const std::string& name, const std::string& mode,
                           const std::string& tracks, int length,
                           const std::vector<std::string>& extra)
{
    const std::string tag = std::to_string(++runs) + "-" + name + "-" + mode;
    const std::string job = root + "/" + tag + ".lua";
    const std::string records = root + "/" + tag + ".records";
    const std::string log = root + "/" + tag + ".log";
    {
        std::ofstream out(job);
        out << "job = {mode = \"" << mode << "\", dir = \"" << root << "/" << name
            << "\", name = \"" << name << "\", rate = 48000, length = " << length
            << ", tracks = " << tracks << "}\n";
        for (const auto& e : extra)
            out << "job." << e << "\n";
        out << "dofile(\"" << CINDERVALE_DAW_SCRIPT << "\")\n";
    }

    std::ostringstream command;
    command << "cd '" << root << "' && " << environment() << " timeout 600 "
            << CINDERVALE_ARDOUR_LUA << " '" << job << "' > '" << log << "' 2> '" << records
            << "' < /dev/null";
    const int status = std::system(command.str().c_str());
    // What the tool prints on either stream, besides the script's records.
    logs.push_back(tag + "\t" + log);
    logs.push_back(tag + "\t" + records);

    Records result;
    bool done = false;
    std::string errors;
    std::ifstream in(records);
    for (std::string line; std::getline(in, line);)
    {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, '\t');)
            fields.push_back(f);
        if (fields.empty())
            continue;
        done = done || fields[0] == "done";
        if (fields[0] == "error")
            errors += line + "\n";
        result.add(std::move(fields));
    }
    if (status != 0 || !done)
    {
        failed = true;
        // The tool prints script errors on its standard output.
        std::ifstream logFile(log);
        for (std::string line; std::getline(logFile, line);)
            if (line.rfind("Error", 0) == 0)
                errors += line + "\n";
        throw std::runtime_error("Ardour run " + tag + " failed (status " + std::to_string(status) +
                                 ")\n" + errors + "see " + records + " and " + log);
    }
    return result;
}
std::vector<std::string> ArdourRun::logProblems() const
{
    std::vector<std::string> problems;
    for (const auto& entry : logs)
    {
        const auto tab = entry.find('\t');
        std::ifstream in(entry.substr(tab + 1));
        for (std::string line; std::getline(in, line);)
        {
            std::string lower = line;
            for (auto& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find("warning") != std::string::npos ||
                lower.find("error") != std::string::npos)
                problems.push_back(entry.substr(0, tab) + ": " + line);
        }
    }
    return problems;
}
} // namespace cdvdaw
