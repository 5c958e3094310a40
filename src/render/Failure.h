#pragma once

#include <optional>
#include <string>

namespace cdvrender
{

// Exit codes of cindervale-render; scripts can tell the kinds of failure apart.
enum ExitCode : int
{
    exitOk = 0,
    exitFailed = 1,           // rendering or writing went wrong, or the run was interrupted
    exitUsage = 2,            // bad option, unknown parameter, value that means nothing
    exitInputUnreadable = 3,  // missing or unreadable input or state file
    exitInputUnsupported = 4, // not WAV, AIFF or FLAC, or more than two channels
    exitOutputRefused = 5,    // output equals the input or exists without --force
};

// Why a step could not go on, and what the process should exit with.
struct Failure
{
    int exitCode = exitFailed;
    std::string message;
};

using MaybeFailure = std::optional<Failure>;

} // namespace cdvrender
