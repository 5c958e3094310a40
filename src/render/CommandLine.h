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

// Everything the command line asks for, checked for form but not yet against files or
// parameters.
struct RenderOptions
{
    enum class Mode
    {
        render, // INPUT [OUTPUT], or only --save-state
        demo,
        list,
        help,
        version,
    };

    Mode mode = Mode::render;
    std::string input;
    std::string output;
    std::string demoDir;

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

std::variant<RenderOptions, Failure> parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

} // namespace cdvrender
