#pragma once
// The office as a child process: started with an argument list (never
// through a shell), in its own process group, ended with this program, its
// exit watched so a crashed office is seen at once.
#include <sys/types.h>

#include <string>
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
  int ExitCode() const { return exitCode_; }
  pid_t Pid() const { return pid_; }

  // Waits up to timeoutMs for the child to end by itself.
  bool WaitForExit(int timeoutMs);
  // Ends the whole process group at once and reaps the child.
  void Kill();

 private:
  pid_t pid_ = 0;
  bool reaped_ = true;
  int exitCode_ = 0;
};

}  // namespace tavrin::office
