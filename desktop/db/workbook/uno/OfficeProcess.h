#pragma once
// The office as a child process: started with an argument list (never
// through a shell), in its own process group, ended with this program. A
// thread waits for it, so an office that crashes or is killed is reaped at
// once (no zombie is left until the next call) and seen by IsRunning.
#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::office {

class COfficeProcess {
 public:
  COfficeProcess() = default;
  ~COfficeProcess() { Kill(); }
  COfficeProcess(const COfficeProcess&) = delete;
  COfficeProcess& operator=(const COfficeProcess&) = delete;

  // Starts program with arguments and this program's environment, each
  // "NAME=value" of settings replacing its variable; its output goes to
  // logPath. False (and a reason) when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& settings, const std::string& logPath, std::string& error);

  // True while the child runs; once it has ended, exitCode() tells how
  // (the exit status, or 128 + signal number).
  bool IsRunning();
  int ExitCode() const { return exitCode_.load(); }
  pid_t Pid() const { return pid_; }

  // Waits up to timeoutMs for the child to end by itself.
  bool WaitForExit(int timeoutMs);
  // Ends the whole process group at once and reaps the child.
  void Kill();

 private:
  // Waits for the child, records how it ended, and ends what it left in
  // its process group.
  void Watch(pid_t pid);

  pid_t pid_ = 0;
  std::thread watcher_;
  std::atomic<bool> ended_{true};
  std::atomic<int> exitCode_{0};
};

}  // namespace tavrin::office
