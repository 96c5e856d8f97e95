/*
 * Runs a mariadbd child process in a folder of its own and tracks it by pid_, which is 0 while no
 * child is held. Start prepares the data folder if needed, spawns the server and polls Answers
 * until a client gets a reply. Kill and Stop end the child and collect it with waitpid, after
 * which Start can bring the server back on the same data.
 */
#include "tests/restore/PrivateMariaDb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/handheld/CliSupport.h"

extern char** environ;

namespace tavrin::test {

bool CPrivateMariaDb::Answers() const {
  return RunProgram({"mariadb", "--no-defaults", "-uroot", "--socket=" + Socket(), "-e", "SELECT 1"}).exitCode == 0;
}

// Call it only while Pid() is 0, since the spawn overwrites pid_ and a child still running would
// no longer be tracked.
std::string CPrivateMariaDb::Start() {
  namespace fs = std::filesystem;
  const std::string data = folder_ + "/data";
  const bool fresh = !fs::exists(data);
  if (fresh) {
    fs::create_directories(folder_ + "/tmp");
    const CommandResult installed =
        RunProgram({"mariadb-install-db", "--no-defaults", "--user=root", "--datadir=" + data,
                    "--auth-root-authentication-method=normal", "--skip-test-db"});
    if (installed.exitCode != 0) return "mariadb-install-db failed: " + installed.err;
  }
  std::vector<std::string> arguments = {"mariadbd", "--no-defaults", "--user=root", "--datadir=" + data,
                                        "--socket=" + Socket(), "--skip-networking",
                                        "--pid-file=" + folder_ + "/mariadbd.pid", "--tmpdir=" + folder_ + "/tmp",
                                        "--log-error=" + folder_ + "/mariadb.log", "--innodb-buffer-pool-size=16M",
                                        "--skip-log-bin", "--character-set-server=utf8mb4"};
  // The spawn takes a null-terminated array of writable pointers. They point into the strings of
  // arguments, so that vector must not change before the call.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server neither reads the test's input nor writes into its output; its messages go to the
  // log file named above.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = 0;
    return "mariadbd cannot be started";
  }
  // Up to 300 tries with 100 ms between them, so about 30 seconds plus the time the client runs
  // take.
  for (int i = 0; i < 300 && !Answers(); ++i) {
    // With WNOHANG this returns the pid only once the child has ended, so a server that dies at
    // start is reported at once and not after the full wait.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      return "mariadbd ended at start, see " + folder_ + "/mariadb.log";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!Answers()) return "mariadbd did not answer";
  if (fresh) {
    const CommandResult setUp = RunProgram(
        {"mariadb", "--no-defaults", "-uroot", "--socket=" + Socket(), "-e",
         "CREATE DATABASE tavrin CHARACTER SET utf8mb4; CREATE USER 'tavrin'@'localhost';"
         " GRANT ALL ON tavrin.* TO 'tavrin'@'localhost';"});
    if (setUp.exitCode != 0) return "the database cannot be set up: " + setUp.err;
  }
  return {};
}

void CPrivateMariaDb::Kill() {
  if (pid_ == 0) return;
  kill(pid_, SIGKILL);
  // Waits until the process is really gone, so a following Start does not meet the old server on
  // the same data folder.
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

void CPrivateMariaDb::Stop() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  // Gives the server 200 times 50 ms, about 10 seconds, to shut down before it is killed.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Kill();
}

}  // namespace tavrin::test
