// Start-up of the desktop program to its shown main window: starts the
// staged program in the stage folder (its working folder) several times,
// each run ending as soon as the window has been painted, and prints the
// times. A display is used when there is one; otherwise Qt's offscreen
// platform.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>
#include <filesystem>

#include "platform/ProgramStart.h"

int main(int argc, char** argv) {
  const std::string stage = argc > 1 ? argv[1] : TAVRIN_STAGE_DIR;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  setenv("TAVRIN_QUIT_WHEN_SHOWN", "1", 1);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A device store of its own with one connected phone, so that start-up has
  // no "No device connected" box to wait on.
  char storeTemplate[] = "/tmp/tavrin-bench-devices-XXXXXX";
  if (mkdtemp(storeTemplate) == nullptr) return 1;
  setenv("TAVRIN_DEVICE_STORE", storeTemplate, 1);
  struct RemoveStore {
    const char* path;
    ~RemoveStore() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeStore{storeTemplate};
  {
    tavrin::StartRequest addPhone;
    addPhone.program = stage + "/tavrin-devices";
    addPhone.arguments = {"add-phone", "Nokia N95", "--serial", "1"};
    std::string error;
    pid_t pid = 0;
    if (!tavrin::StartProgram(addPhone, error, &pid) || tavrin::WaitForProgram(pid, 10000) != std::optional<int>(0)) {
      std::fprintf(stderr, "cannot add a simulated phone with %s: %s\n", addPhone.program.c_str(), error.c_str());
      return 1;
    }
  }
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    tavrin::StartRequest request;
    request.program = stage + "/Tavrin";
    request.workingFolder = stage;
    std::string error;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (!tavrin::StartProgram(request, error, &pid)) {
      std::fprintf(stderr, "cannot start %s: %s\n", request.program.c_str(), error.c_str());
      return 1;
    }
    const std::optional<int> code = tavrin::WaitForProgram(pid, 30000);
    const auto end = std::chrono::steady_clock::now();
    if (!code || *code != 0) {
      std::fprintf(stderr, "run %d did not end cleanly\n", run + 1);
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::printf("Tavrin start-up to a shown main window (%s, %d runs)\n",
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "display", runs);
  for (size_t i = 0; i < times.size(); ++i) std::printf("  run %zu: %.1f ms\n", i + 1, times[i]);
  std::printf("  min %.1f ms, median %.1f ms, max %.1f ms (target: under 1000 ms)\n", sorted.front(),
              sorted[sorted.size() / 2], sorted.back());
  return 0;
}
