#include "desktop/db/workbook/uno/OfficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace tavrin::office {

bool COfficeProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& settings, const std::string& logPath,
                           std::string& error) {
  Kill();
  if (access(program.c_str(), X_OK) != 0) {
    error = "The office program " + program + " cannot be run: " + std::strerror(errno);
    return false;
  }
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls are made.
  std::vector<std::string> argvText;
  argvText.push_back(program);
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& setting : settings) replaced = replaced || setting.compare(0, name.size(), name) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("Cannot start the office: ") + std::strerror(errno);
    if (logFd >= 0) close(logFd);
    if (nullFd >= 0) close(nullFd);
    return false;
  }
  if (pid == 0) {
    setpgid(0, 0);
    // The office must not outlive this program, whatever way it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (nullFd >= 0) dup2(nullFd, 0);
    if (logFd >= 0) {
      dup2(logFd, 1);
      dup2(logFd, 2);
    }
    syscall(SYS_close_range, 3U, ~0U, 0U);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (logFd >= 0) close(logFd);
  if (nullFd >= 0) close(nullFd);
  setpgid(pid, pid);  // also from here, so the group exists before any kill
  pid_ = pid;
  ended_ = false;
  exitCode_ = 0;
  watcher_ = std::thread([this, pid] { Watch(pid); });
  return true;
}

void COfficeProcess::Watch(pid_t pid) {
  int status = 0;
  pid_t done = -1;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  exitCode_ = done == pid ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) : 128 + SIGKILL;
  // Anything the office left in its group goes with it (the group id is
  // still reserved while any member lives).
  kill(-pid, SIGKILL);
  ended_ = true;
}

bool COfficeProcess::IsRunning() { return pid_ != 0 && !ended_.load(); }

bool COfficeProcess::WaitForExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (IsRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void COfficeProcess::Kill() {
  if (pid_ == 0) return;
  // Until the watcher has reaped the child its id cannot be reused, so the
  // signals reach the office and nothing else.
  if (IsRunning()) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }
  if (watcher_.joinable()) watcher_.join();
  pid_ = 0;
}

}  // namespace tavrin::office
