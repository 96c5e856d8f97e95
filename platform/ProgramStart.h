#pragma once
// Starting a program or opening a file, never through a shell: the program
// gets its arguments as a list, so no text is ever parsed as a command line.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct StartRequest {
  // A path, or a bare name looked up on PATH.
  std::string program;
  std::vector<std::string> arguments;
  // The started program's current folder; empty keeps ours.
  std::string workingFolder;
};

// Starts the program and returns once it runs (its image has replaced the
// child) or has failed to start, with the reason in error.
//
// With pid null the program is detached: it is not our child, so it never
// lingers as a zombie and may outlive us. With pid given it is our child;
// the caller collects it with WaitForProgram.
bool StartProgram(const StartRequest& request, std::string& error, pid_t* pid = nullptr);

// Waits up to timeoutMs (negative: without limit) for a child started with a
// pid. The exit code, 128 + signal number for a program ended by a signal,
// or nothing when it is still running.
std::optional<int> WaitForProgram(pid_t pid, int timeoutMs);

// Opens a file or address with the user's preferred program (xdg-open), as
// the shell verb "open" does elsewhere.
bool OpenWithDefaultProgram(const std::string& pathOrUrl, const std::string& workingFolder, std::string& error,
                            pid_t* pid = nullptr);

}  // namespace tavrin
