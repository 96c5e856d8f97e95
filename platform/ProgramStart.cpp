/*
 * Starts programs with fork and execvp and learns through a close-on-exec pipe whether that
 * worked. The parent blocks on the pipe: end of file is taken as a running program, while two ints
 * tell which step failed and why. A detached start forks twice, so the first child can be
 * collected at once while the program runs on under another parent. With a pid the child stays
 * ours until WaitForProgram collects it.
 */
#include "platform/ProgramStart.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace tavrin {
namespace {

// Reads exactly count bytes unless the pipe closes first.
size_t ReadFully(int fd, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void WriteFully(int fd, const void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Runs in the child after fork: only async-signal-safe calls. A failure is
// reported through the pipe as a stage code and errno.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, const char* folder, int reportFd) {
  // Stage 1 is a failed chdir and 2 a failed exec; StartProgram adds 3 for a failed second fork.
  int report[2] = {0, 0};
  if (folder != nullptr && ::chdir(folder) != 0) {
    report[0] = 1;
    report[1] = errno;
    WriteFully(reportFd, report, sizeof report);
    ::_exit(127);
  }
  ::execvp(argv[0], argv.data());
  report[0] = 2;
  report[1] = errno;
  WriteFully(reportFd, report, sizeof report);
  ::_exit(127);
}

}  // namespace

bool StartProgram(const StartRequest& request, std::string& error, pid_t* pid) {
  if (request.program.empty()) {
    error = "no program to start";
    return false;
  }
  // Everything the child needs is prepared before fork.
  std::vector<std::string> texts;
  texts.push_back(request.program);
  texts.insert(texts.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  // These pointers lead into texts, which must be complete before this loop, as growing it could
  // move the strings.
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const char* folder = request.workingFolder.empty() ? nullptr : request.workingFolder.c_str();

  // The report pipe closes on a successful exec; a detached start also sends
  // the grandchild's pid through the second pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot start ") + request.program + ": " + std::strerror(errno);
    return false;
  }
  const bool detached = pid == nullptr;
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::string("cannot start ") + request.program + ": " + std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    if (detached) {
      ::setsid();
      const pid_t grandchild = ::fork();
      if (grandchild < 0) {
        int failure[2] = {3, errno};
        WriteFully(report[1], failure, sizeof failure);
        ::_exit(127);
      }
      // The first child's exit ends the parent's waitpid, while the grandchild goes on to the
      // exec.
      if (grandchild > 0) ::_exit(0);
    }
    ExecChild(argv, folder, report[1]);
  }
  ::close(report[1]);
  if (detached) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  int failure[2] = {0, 0};
  // Our own copy of the write end must be closed by now, or this read would never see end of file.
  const size_t got = ReadFully(report[0], failure, sizeof failure);
  ::close(report[0]);
  // Only a full report is a failure: {2, ENOENT} becomes "cannot start ", the program's name and
  // the system's text for ENOENT.
  if (got == sizeof failure) {
    const char* stage = failure[0] == 1 ? "cannot enter " : "cannot start ";
    error = std::string(stage) + (failure[0] == 1 ? request.workingFolder : request.program) + ": " +
            std::strerror(failure[1]);
    if (!detached) {
      // The caller gets no pid on failure, so the ended child has to be collected here.
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return false;
  }
  if (pid != nullptr) *pid = child;
  return true;
}

std::optional<int> WaitForProgram(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    // Without a limit waitpid blocks; with one it returns 0 while the child runs, and the loop
    // polls again after 5 ms.
    const pid_t done = ::waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A program ended by SIGKILL, signal 9, gives 137.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return std::nullopt;
    }
    // A pid that is not our child, or was already collected, gives nothing, just as a timeout
    // does.
    if (done < 0 && errno != EINTR) return std::nullopt;
    // Tested after waitpid, so a timeout of 0 still checks the child once.
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool OpenWithDefaultProgram(const std::string& pathOrUrl, const std::string& workingFolder, std::string& error,
                            pid_t* pid) {
  return StartProgram({"xdg-open", {pathOrUrl}, workingFolder}, error, pid);
}

}  // namespace tavrin
