#pragma once

#include "Failure.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cdvrender
{

// One "--set ID=VALUE" as typed; the value is resolved against the parameter later.
struct ParameterSetting
{
    std::string id;
    std::string text;
};

// A batch names each output after its input: "{name}" is the input's file name without its
// extension, "{voicing}" the voicing's name in file-name form; the extension picks the format.
inline constexpr const char* kDefaultNamePattern = "{name}.wav";

// Everything the command line asks for, checked for form but not yet against files or
// parameters.
struct RenderOptions
{
    enum class Mode
    {
        render,  // INPUT [OUTPUT], or only --save-state
        batch,   // INPUT... --out-dir DIR
        compare, // --compare INPUT DIR
        demo,
        list,
        help,
        version,
    };

    Mode mode = Mode::render;
    std::string input;
    std::string output;
    std::string demoDir;
    std::vector<std::string> inputs; // a batch's files and folders, as typed
    std::string outDir;              // where a batch or a comparison writes
    std::string namePattern = kDefaultNamePattern;
    std::optional<int> jobs; // empty: one worker per processor core

    std::optional<std::string> preset;
    std::vector<ParameterSetting> settings;
    bool bypass = false;
    std::optional<double> bpm;
    int blockSize = 512;
    std::optional<double> tailSeconds; // empty: render until the output has died away
    int bits = 24;                     // WAV: 24-bit integer or 32-bit float
    std::optional<int> outputChannels; // empty: stereo
    std::string stateIn;
    std::string stateOut;
    std::string plot;
    bool force = false;
    bool quiet = false;
};

constexpr int kMaxBlockSize = 65536;
constexpr int kMaxJobs = 256;

std::variant<RenderOptions, Failure> parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

// Refuses a --name pattern that is not a plain .wav or .flac file name with known fields.
MaybeFailure checkNamePattern(const std::string& pattern);

} // namespace cdvrender
