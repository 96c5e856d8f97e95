/*
 * Runs command lines as child processes, measures their wall time and peak memory, and compares
 * one command with a reference. A benchmark parses its options into a work folder, writes its ODBC
 * configuration and data there, passes two commands to Alternate and the result to Report, and
 * ends with Finish, which deletes a temporary folder. RunOnce does the measuring beneath both
 * Alternate and RunChecked. The cell functions that define the benchmark data set are here too.
 */
#include "bench/export/BenchRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tavrin::bench {
namespace {

// Takes a copy because it sorts. An even count averages the middle pair, so 1, 2, 4, 9 gives 3; an
// empty list gives 0.
double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Leaves a word bare only if it consists of characters the shell does not interpret. An empty word
// has to become '' or it would vanish from the line.
std::string ShellQuote(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%") ==
                           std::string::npos)
    return word;
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Builds text for messages and reports; RunOnce passes the arguments on directly, without a shell.
// Streams that go to /dev/null are left out of the line.
std::string Command::ShellLine() const {
  std::string line;
  for (const std::string& e : environment) line += ShellQuote(e) + " ";
  for (std::size_t i = 0; i < arguments.size(); ++i) line += (i ? " " : "") + ShellQuote(arguments[i]);
  if (stdinPath != "/dev/null") line += " < " + ShellQuote(stdinPath);
  if (stdoutPath != "/dev/null") line += " > " + ShellQuote(stdoutPath);
  if (stderrPath != "/dev/null") line += " 2> " + ShellQuote(stderrPath);
  return line;
}

// Starts the command, waits for it and returns time, exit code and peak. If the temporary file or
// the start fails, the figures come back as they were constructed.
RunFigures RunOnce(const Command& command) {
  RunFigures figures;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, command.stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, command.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, command.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  for (const std::string& added : command.environment) {
    // The name keeps its equals sign, so replacing ODBCINI= does not also remove a variable whose
    // name merely begins with ODBCINI.
    const std::string name = added.substr(0, added.find('=') + 1);
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                      environment.end());
    environment.push_back(added);
  }
  std::vector<char*> envp, argv;
  // envp and argv hold pointers into these strings, so neither vector may change between here and
  // the spawn.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Started through /usr/bin/time, which reports the command's own peak: a
  // child spawned straight from this (large) process would count this
  // process's peak as its own until it execs.
  char peakTemplate[] = "/tmp/tavrin-bench-peak-XXXXXX";
  const int peakFd = mkstemp(peakTemplate);
  if (peakFd < 0) return figures;
  // Only the name is needed, since time opens the file itself through -o.
  close(peakFd);
  // %M is the peak resident size in KiB. Writing it to a file keeps it out of the command's own
  // stderr.
  std::vector<std::string> arguments = {"/usr/bin/time", "-f", "%M", "-o", peakTemplate};
  arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    unlink(peakTemplate);
    return figures;
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // time writes "Command exited with non-zero status N" before the figure then.
  std::ifstream peak(peakTemplate);
  std::string line;
  // Accepts only lines made of digits, so the status message is skipped and a line such as 20480
  // is taken.
  while (std::getline(peak, line))
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) figures.peakKiB = std::atol(line.c_str());
  unlink(peakTemplate);
  return figures;
}

bool RunChecked(const Command& command, const char* what) {
  const RunFigures figures = RunOnce(command);
  if (figures.exitCode == 0) return true;
  std::fprintf(stderr, "%s failed (exit %d): %s\n", what, figures.exitCode, command.ShellLine().c_str());
  return false;
}

double Series::Median() const { return MedianOf(seconds); }
double Series::Min() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
// Converts the peaks to double to share MedianOf; a half KiB from an even count is cut off.
long Series::MedianPeak() const {
  std::vector<double> v(peakKiB.begin(), peakKiB.end());
  return static_cast<long>(MedianOf(v));
}
long Series::MaxPeak() const { return peakKiB.empty() ? 0 : *std::max_element(peakKiB.begin(), peakKiB.end()); }

// Interleaves the two commands, ours then reference in each round, so that a slow change in the
// machine's load touches both series alike. The first failure clears ok, which ends both loops and
// can leave the series with different lengths.
Comparison Alternate(const Command& ours, const Command& reference, int runs) {
  Comparison c;
  // One untimed run of each: files in the page cache, programs loaded.
  c.ok = RunChecked(ours, "our export") && RunChecked(reference, "the reference tool");
  for (int i = 0; c.ok && i < runs; ++i) {
    for (int which = 0; which < 2; ++which) {
      const RunFigures f = RunOnce(which == 0 ? ours : reference);
      if (f.exitCode != 0) {
        std::fprintf(stderr, "run %d of %s failed (exit %d)\n", i + 1, which == 0 ? "ours" : "the reference",
                     f.exitCode);
        c.ok = false;
        break;
      }
      Series& s = which == 0 ? c.ours : c.reference;
      s.seconds.push_back(f.seconds);
      s.peakKiB.push_back(f.peakKiB);
    }
  }
  return c;
}

void Report(const std::string& title, const Command& ours, const Command& reference, const Comparison& figures,
            const Aims& aims) {
  std::printf("== %s\n", title.c_str());
  std::printf("ours:      %s\n", ours.ShellLine().c_str());
  std::printf("reference: %s\n", reference.ShellLine().c_str());
  // Has to come before the loop below, which indexes both series by the length of ours; only a
  // successful comparison has them equally long.
  if (!figures.ok) {
    std::printf("FAILED: see the messages above\n");
    return;
  }
  for (std::size_t i = 0; i < figures.ours.seconds.size(); ++i)
    std::printf("  run %zu: ours %.3f s %ld KiB, reference %.3f s %ld KiB\n", i + 1, figures.ours.seconds[i],
                figures.ours.peakKiB[i], figures.reference.seconds[i], figures.reference.peakKiB[i]);
  // Below 1 means ours is faster: 1.2 s against 0.8 s gives 1.50x. The verdict rests on the median
  // ratio, and the minimum is printed for information.
  const double medianRatio = figures.ours.Median() / figures.reference.Median();
  const double minRatio = figures.ours.Min() / figures.reference.Min();
  std::printf("time:   ours median %.3f s (min %.3f), reference median %.3f s (min %.3f)\n", figures.ours.Median(),
              figures.ours.Min(), figures.reference.Median(), figures.reference.Min());
  std::printf("ratio:  median %.2fx, min %.2fx (aim <= %.2fx): %s\n", medianRatio, minRatio, aims.timeRatio,
              medianRatio <= aims.timeRatio ? "met" : "MISSED");
  const double ourMiB = figures.ours.MaxPeak() / 1024.0;
  std::printf("memory: ours peak %.1f MiB, reference peak %.1f MiB", ourMiB, figures.reference.MaxPeak() / 1024.0);
  // A factor of 0 or less means there is no memory aim. Otherwise the highest peak is judged, not
  // the median: a factor of 3 and a 20 MiB file allow 3 * 20 + 10 = 70 MiB.
  if (aims.memoryFactor > 0) {
    const double fileMiB = static_cast<double>(aims.fileBytes) / 1048576.0;
    const double aim = aims.memoryFactor * fileMiB + 10;
    std::printf("; file %.1f MiB, ours %.2fx the file (aim <= %.1fx the file + 10 MiB = %.1f MiB): %s", fileMiB,
                ourMiB / fileMiB, aims.memoryFactor, aim, ourMiB <= aim ? "met" : "MISSED");
  }
  std::printf("\n");
  std::printf("check from outside: /usr/bin/time -f '%%e s %%M KiB' followed by either command\n");
  std::fflush(stdout);
}

Options ParseOptions(int argc, char** argv, const char* name) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
      // Repeating --rows collects several sizes. Text that is not a number reads as 0 and is
      // raised to 1. A trailing --rows without a value ends in the usage message.
      options.rows.push_back(std::max(1, std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      options.keep = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: %s [--rows N]... [--keep] [WORK-FOLDER]\n", argv[0]);
      std::exit(2);
    } else {
      // A folder named by the caller implies --keep, so Finish does not delete it. The path is
      // made absolute so that it still holds after a change of working folder.
      std::filesystem::create_directories(argv[i]);
      options.work = std::filesystem::absolute(argv[i]).string();
      options.keep = true;
    }
  }
  if (options.rows.empty()) options.rows.push_back(kRows);
  if (options.work.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrin-bench-" + name + "-XXXXXX";
    // mkdtemp fills in the X characters inside the string, which then is the folder's real name.
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    options.work = pattern;
  }
  return options;
}

void Finish(const Options& options) {
  if (options.keep) {
    std::printf("work folder kept: %s\n", options.work.c_str());
    return;
  }
  // With an error code the removal does not throw, so leftovers do not fail a finished benchmark.
  std::error_code ignored;
  std::filesystem::remove_all(options.work, ignored);
}

const char* const kColumnNames[10] = {"I1", "I2", "I3", "I4", "D1", "D2", "T1", "T2", "T3", "T4"};

long long IntegerCell(int row, int column) {
  switch (column) {
    case 0: return row + 1;
    case 1: return row % 30000;
    // Multiplied in 64 bits, since row 1,000,000 already gives 7,919,000,000. The modulo scatters
    // the values: row 200 gives 1,583,800 and so 583,797.
    case 2: return (static_cast<long long>(row) * 7919) % 1000003;
    default: return -(row % 500);
  }
}

double DoubleCell(int row, int column) {
  // Row 3 gives 4.75 in the first column; the second starts again from 0 at row 10,007.
  return column == 0 ? row * 1.5 + 0.25 : (row % 10007) * 0.01;
}

std::string TextCell(int row, int column) {
  char text[96];
  switch (column) {
    case 0: std::snprintf(text, sizeof text, "Customer %d", row % 9973); break;
    case 1: std::snprintf(text, sizeof text, "%d Market Street, Town %d", row % 400 + 1, row % 311); break;
    case 2: std::snprintf(text, sizeof text, "a note of some length for row %d", row); break;
    default: std::snprintf(text, sizeof text, "C%06d", row); break;
  }
  return text;
}

// Returns the environment entries that point unixODBC at the folder. Both streams close on return,
// so the files are complete when the caller has the list. With no data sources odbc.ini is empty,
// which is enough for connection strings that name a driver.
std::vector<std::string> WriteOdbcConfig(const std::string& folder, const std::string& dataSources) {
  const std::string debian = "/usr/lib/x86_64-linux-gnu/odbc";
  std::ofstream inst(folder + "/odbcinst.ini");
  // These four names lead to the same driver library; the name in the connection string is what
  // differs.
  for (const char* name : {"Microsoft Access Driver (*.mdb)", "Microsoft Excel Driver (*.xls)",
                           "Microsoft dBase Driver (*.dbf)", "Microsoft Text Driver (*.txt; *.csv)"})
    inst << "[" << name << "]\nDriver=" << TAVRIN_ODBC_DRIVER_PATH << "\nSetup=" << TAVRIN_ODBC_DRIVER_PATH
         << "\nFileUsage=1\n\n";
  inst << "[SQLite3]\nDriver=" << debian << "/libsqlite3odbc.so\n\n";
  inst << "[MariaDB Unicode]\nDriver=" << debian << "/libmaodbc.so\n\n";
  inst << "[PostgreSQL Unicode]\nDriver=" << debian << "/psqlodbcw.so\n\n";
  std::ofstream ini(folder + "/odbc.ini");
  ini << dataSources;
  return {"ODBCSYSINI=" + folder, "ODBCINI=" + folder + "/odbc.ini"};
}

Command ExportCommand(const std::string& source, const std::string& table, const std::string& out,
                      const std::vector<std::string>& environment) {
  Command c;
  // Each argument is a word of its own, so a source or table name with spaces needs no quoting.
  c.arguments = {TAVRIN_CLI_PATH, "export", source, "--table", table, "-o", out};
  c.environment = environment;
  return c;
}

}  // namespace tavrin::bench
