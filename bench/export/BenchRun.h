#pragma once
// Whole-process figures for the export benchmarks: runs our command and the
// reference tool in turns, each as a fresh process, and reports the median
// and minimum wall time and the peak resident memory (as /usr/bin/time -f %M
// reports it; each run is started through it) of each, with the exact commands so that anyone can repeat them with
// /usr/bin/time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::bench {

// A command line run without a shell: arguments, environment additions, and
// where standard output and error go.
struct Command {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // NAME=VALUE, added to ours
  std::string stdoutPath = "/dev/null";
  std::string stderrPath = "/dev/null";
  std::string stdinPath = "/dev/null";
  // The command as a shell line (quoted), for the printed report.
  std::string ShellLine() const;
};

struct RunFigures {
  double seconds = 0;
  long peakKiB = 0;  // the command's maximum resident set size
  int exitCode = -1;
};

// Runs the command once and waits for it.
RunFigures RunOnce(const Command& command);
// Runs a command, returns false (with a message on stderr) unless it exits 0.
bool RunChecked(const Command& command, const char* what);

struct Series {
  std::vector<double> seconds;
  std::vector<long> peakKiB;
  double Median() const;
  double Min() const;
  long MedianPeak() const;
  long MaxPeak() const;
};

struct Comparison {
  Series ours, reference;
  bool ok = true;
};

// Runs both commands `runs` times, alternating (ours first, then the
// reference), after one untimed warm-up of each.
Comparison Alternate(const Command& ours, const Command& reference, int runs = 7);

struct Aims {
  double timeRatio = 1.0;  // ours / reference at most
  // Memory aim: peak at most factor × file + 10 MiB (0: no memory aim).
  double memoryFactor = 0;
  std::uintmax_t fileBytes = 0;
};

// Prints the commands, each run, median and minimum, the ratio against the
// aim and the peak memory of both (and the memory aim when there is one).
void Report(const std::string& title, const Command& ours, const Command& reference, const Comparison& figures,
            const Aims& aims);

// Quotes a word for a POSIX shell when it needs it.
std::string ShellQuote(const std::string& word);

// Command-line options of every export benchmark: [--rows N]... [WORK-FOLDER].
// Without a folder a fresh one is made under $TMPDIR (or /tmp); without
// --rows the data set has kRows rows.
struct Options {
  std::string work;
  std::vector<int> rows;
  bool keep = false;  // --keep: leave the work folder for repeating the commands
};
Options ParseOptions(int argc, char** argv, const char* name);
// Removes the work folder unless asked to keep it.
void Finish(const Options& options);

// The rows and columns every export benchmark uses.
constexpr int kRows = 65000;

// Cell text of the generated data set, the same for every source: four
// integers, two doubles and four texts per row.
long long IntegerCell(int row, int column);  // column 0..3
double DoubleCell(int row, int column);      // column 0..1
std::string TextCell(int row, int column);   // column 0..3
extern const char* const kColumnNames[10];   // I1..I4, D1, D2, T1..T4 in that order

// An odbcinst.ini and odbc.ini in `folder` for the Debian drivers and our
// own, plus `dataSources` (full sections), and the environment that selects
// them.
std::vector<std::string> WriteOdbcConfig(const std::string& folder, const std::string& dataSources);

// Our command: tavrin-cli export SOURCE --table TABLE -o OUT.
Command ExportCommand(const std::string& source, const std::string& table, const std::string& out,
                      const std::vector<std::string>& environment);

}  // namespace tavrin::bench
