// Generation of a 65,535-row, 10-column table database, timed against the
// database's own command-line client exporting the same rows as text:
// sqlite3 -csv for the SQLite ODBC driver, mariadb in batch mode for a
// MariaDB server (started here with the test harness script, stopped at the
// end). Then the peak memory of a generation for a small and a large result,
// with a reader that holds no rows itself, to show what generation adds.
//
// Usage: bench_handheld_generation [WORK-FOLDER] [--no-mariadb]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container/ByteOrder.h"
#include "desktop/db/AppContext.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/handheld/GenerateDatabase.h"

// Handed to each spawned program, so the ODBC variables that main sets also reach the child
// processes.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// The SQL that fills the tables spells out 65535 itself. Both fill texts must change along with
// this constant, or the record count check in TimeGeneration fails.
constexpr int kRows = 65535;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs a program (no shell) with stdout into outputPath (or /dev/null).
int Run(const std::vector<std::string>& arguments, const std::string& outputPath = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens the file as its descriptor 1, so this process's own stdout stays as it is. An
  // old file is emptied first. The child's stderr is not redirected and still shows.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  // The spawn call wants char pointers that are not const. They point into the caller's strings,
  // which outlive the call.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal has no exit status and gives -1, as does one that could not be
  // spawned, so callers need only compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Used for SQLite only; the MariaDB part of main has its own statement, in which Stamp is a
// DATETIME. A column added here must be added there and in both fill texts.
const char* kCreateTable =
    "CREATE TABLE Bench (Id INTEGER, Small SMALLINT, Flag BIT, Label VARCHAR(20), Note VARCHAR(60), "
    "Amount DOUBLE, Day DATE, At TIME, Stamp TIMESTAMP, Code INTEGER)";

// Generation through the ODBC driver of a named data source: open (execute
// and count) and generate, as the program does after a preview.
bool TimeGeneration(const std::string& dataSource, const std::string& user, const std::string& out, double& seconds) {
  tavrin::CAppContext context;
  context.edition = 3;
  tavrin::COdbcConnection connection(context);
  std::string error;
  if (!connection.Connect(tavrin::kOwnDataSourceName, 0, dataSource, user, "", &error)) {
    std::fprintf(stderr, "cannot connect to %s: %s\n", dataSource.c_str(), error.c_str());
    return false;
  }
  // The clock starts after the connection is made, so connecting is left out of the figure.
  const auto start = Clock::now();
  tavrin::COdbcTableReader reader(context);
  context.currentSql = "Select * from Bench";
  context.currentTableName = "Bench";
  if (!reader.Open(connection.GetConnectionHandle(), context.currentSql)) {
    std::fprintf(stderr, "query failed: %s\n", reader.ReportStatementError().c_str());
    return false;
  }
  // Splits the total in two: the time up to here is the query and count, and the rest of the total
  // is records and file.
  const double opened = Seconds(start);
  tavrin::GenerationSource source;
  source.sourceText = connection.GetConnectText();
  tavrin::GenerationReport report;
  const bool written = tavrin::GenerateDatabase(reader, out, "Bench", context, source, {}, report);
  seconds = Seconds(start);
  std::printf("%-8s   query and count %.3f s, records and file %.3f s\n", dataSource.c_str(), opened, seconds - opened);
  // A file with too few rows would give a flattering time, so a generation counts only if it
  // reports all 65,535 records.
  if (!written || report.recordCount != kRows) {
    std::fprintf(stderr, "generation failed: %s (%u records)\n", report.errorText.c_str(), report.recordCount);
    return false;
  }
  return true;
}

// A client time of 0 prints the ratio as 0 instead of dividing by it. A generation of 0.6 s
// against 0.5 s for the client prints 1.20.
void PrintComparison(const char* what, double generation, double client, const char* clientName) {
  std::printf("%-8s generation %.3f s, %s %.3f s, ratio %.2f (aim: at most 1.5)\n", what, generation, clientName,
              client, client > 0 ? generation / client : 0.0);
}

// A reader that makes each row when asked and keeps none.
class CSyntheticReader : public tavrin::CTableReader {
 public:
  explicit CSyntheticReader(int32_t rows) : rows_(rows) {}
  int16_t GetColumnCount() override { return 10; }
  int32_t GetRowCount() override { return rows_; }
  std::string GetColumnName(int16_t column) override { return "C" + std::to_string(column); }
  // Must agree with BuildRecord: even columns are type 4 and get four bytes there, odd columns are
  // type 1 and get text ended by a zero byte.
  int16_t GetColumnType(int16_t column) override { return column % 2 == 0 ? 4 : 1; }
  int16_t GetColumnSize(int16_t) override { return 20; }
  int16_t GetColumnDecimals(int16_t) override { return 0; }
  std::string GetValueText(int32_t, int16_t) override { return {}; }
  uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) override {
    // Reserves 20 bytes at the front for ten 16-bit offsets, one per column, and clears whatever
    // the buffer held from the row before.
    record.assign(20, 0);
    for (int column = 0; column < 10; ++column) {
      // The current size is where this column's value will start. In row 7 column 0 starts at 20
      // and column 1 at 24; its text "value 7 of column 1" takes 19 bytes and a zero, so column 2
      // starts at 44.
      tavrin::PutUInt16BE(record.data() + 2 * column, static_cast<uint16_t>(record.size()));
      if (column % 2 == 0) {
        record.resize(record.size() + 4);
        // The data pointer is taken again after the resize, since growing the vector may move its
        // bytes.
        tavrin::PutUInt32BE(record.data() + record.size() - 4, static_cast<uint32_t>(row));
      } else {
        const std::string text = "value " + std::to_string(row) + " of column " + std::to_string(column);
        record.insert(record.end(), text.begin(), text.end());
        record.push_back(0);
      }
    }
    return static_cast<uint32_t>(record.size());
  }

 private:
  int32_t rows_;
};

// Generates rows rows from the synthetic reader and prints the peak
// resident memory of this process (kB): a fresh process, so the figure is
// the generation's own.
int GenerateSynthetic(int32_t rows, const std::string& out) {
  CSyntheticReader reader(rows);
  tavrin::CAppContext context;
  context.edition = 3;
  context.currentSql = "Select * from Synthetic";
  tavrin::GenerationReport report;
  if (!tavrin::GenerateDatabase(reader, out, "Synthetic", context, {}, {}, report)) return 1;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmHWM is the highest resident size the process has reached. The number follows the six
    // characters of the label; atol skips the blanks and stops before the unit. The parent reads
    // this figure from redirected stdout, so nothing else may be printed ahead of it.
    if (line.rfind("VmHWM:", 0) == 0) std::printf("%ld\n", std::atol(line.c_str() + 6));
  }
  return 0;
}

// Peak resident memory (kB) of a generation of rows rows, run as this
// program again.
long PeakMemoryOfGeneration(const std::string& self, int32_t rows, const std::string& out) {
  const std::string figure = out + ".peak";
  // The child's stdout goes to a file beside the database, from which the figure is read back. A
  // child that fails gives -1.
  if (Run({self, "--generate-synthetic", std::to_string(rows), out}, figure) != 0) return -1;
  std::ifstream in(figure);
  long peak = -1;
  in >> peak;
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  // The child mode is checked before any set-up, so the tables and the ODBC configuration add
  // nothing to the child's memory figure.
  if (argc == 4 && std::strcmp(argv[1], "--generate-synthetic") == 0) return GenerateSynthetic(std::atoi(argv[2]), argv[3]);
  std::string work = "bench-handheld-work";
  bool mariadb = true;
  // Whatever is not the one known option is taken as the work folder; if several are given, the
  // last one counts.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-mariadb") == 0) {
      mariadb = false;
    } else {
      work = argv[i];
    }
  }
  std::filesystem::create_directories(work);
  // The path goes into the ODBC files and the environment, where a relative one would depend on
  // the current folder of whoever reads it.
  work = std::filesystem::absolute(work);

  // A private ODBC configuration for the drivers used here.
  const std::string drivers = "/usr/lib/x86_64-linux-gnu/odbc";
  const std::string servers = work + "/servers";
  {
    // The inner block closes both files, and so writes them out, before a driver manager can read
    // them.
    std::ofstream inst(work + "/odbcinst.ini");
    inst << "[SQLite3]\nDriver=" << drivers << "/libsqlite3odbc.so\n\n[MySQL ODBC Driver]\nDriver=" << drivers
         << "/libmaodbc.so\n";
    std::ofstream ini(work + "/odbc.ini");
    ini << "[BenchSqlite]\nDriver=SQLite3\nDatabase=" << work << "/bench.db\n\n[BenchMariaDB]\nDriver=MySQL ODBC "
        << "Driver\nSocket=" << servers << "/mysql.sock\nDatabase=tavrin\nUser=tavrin\n";
  }
  // ODBCSYSINI names the folder that holds odbcinst.ini, ODBCINI the data source file itself. Both
  // must be set before the first connection.
  setenv("ODBCSYSINI", work.c_str(), 1);
  setenv("ODBCINI", (work + "/odbc.ini").c_str(), 1);

  // Counts i from 1 to 65535 and derives the row from it. The last row has Small 5535, Flag 1,
  // Amount 81918.75 and Code 458745. The remainder by 30000 keeps Small within the range of a
  // SMALLINT.
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65535) "
      "INSERT INTO Bench SELECT i, i % 30000, i % 2, 'label ' || i, 'a note of some length for row ' || i, "
      "i * 1.25, '2024-01-15', '08:30:00', '2024-03-01 09:15:30', i * 7 FROM n";
  // A database left by an earlier run already has the table, and CREATE TABLE would then fail.
  std::filesystem::remove(work + "/bench.db");
  if (Run({"sqlite3", work + "/bench.db", std::string(kCreateTable) + ";" + fill + ";"}) != 0) {
    std::fprintf(stderr, "sqlite3 could not build the benchmark table\n");
    return 1;
  }
  std::printf("rows %d, columns 10\n", kRows);

  // Each figure is the best of three runs, taken in turns.
  double generation = 1e9;
  double client = 1e9;
  for (int run = 0; run < 3; ++run) {
    // A fresh value for each turn. One generation and one export follow each other, so a slow
    // spell of the machine tends to touch both sides.
    double seconds = 0;
    if (!TimeGeneration("BenchSqlite", "", work + "/sqlite.pdb", seconds)) return 1;
    generation = std::min(generation, seconds);
    const auto start = Clock::now();
    // The rows are written to a file, so the client's time covers its start, the query and the
    // text output.
    Run({"sqlite3", "-csv", work + "/bench.db", "SELECT * FROM Bench"}, work + "/sqlite.csv");
    client = std::min(client, Seconds(start));
  }
  PrintComparison("SQLite", generation, client, "sqlite3 -csv");
  std::printf("SQLite   file %ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size(work + "/sqlite.pdb")));

  // Without the script this whole part is passed over with no message; the memory figures below
  // are still taken.
  if (mariadb && std::filesystem::exists(TAVRIN_SERVERS_SCRIPT)) {
    std::filesystem::remove_all(servers);
    std::filesystem::create_directories(servers);
    if (Run({TAVRIN_SERVERS_SCRIPT, "start", servers}) == 0) {
      const std::string socket = "--socket=" + servers + "/mysql.sock";
      // The recursion limit is raised above the 65,535 steps needed. It holds for one session, so
      // it goes to the client in the same command as the INSERT. CONCAT is used because || means a
      // logical OR in MariaDB by default.
      const std::string mariadbFill =
          "SET SESSION max_recursive_iterations = 100000;"
          "INSERT INTO Bench WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65535) "
          "SELECT i, i % 30000, i % 2, CONCAT('label ', i), CONCAT('a note of some length for row ', i), i * 1.25, "
          "'2024-01-15', '08:30:00', '2024-03-01 09:15:30', i * 7 FROM n;";
      const std::string create = "CREATE TABLE Bench (Id INTEGER, Small SMALLINT, Flag BIT, Label VARCHAR(20), "
                                 "Note VARCHAR(60), Amount DOUBLE, Day DATE, At TIME, Stamp DATETIME, Code INTEGER);";
      bool read = Run({"mariadb", "--no-defaults", "-utavrin", socket, "tavrin", "-e", create + mariadbFill}) == 0;
      // Clears the SQLite figures, which could otherwise win the minimum here.
      generation = client = 1e9;
      for (int run = 0; read && run < 3; ++run) {
        double seconds = 0;
        read = TimeGeneration("BenchMariaDB", "tavrin", work + "/mariadb.pdb", seconds);
        // A failed run may leave seconds at 0, but read is then false, which ends the loop and
        // keeps the comparison from being printed.
        generation = std::min(generation, seconds);
        const auto start = Clock::now();
        Run({"mariadb", "--no-defaults", "-utavrin", socket, "-B", "tavrin", "-e", "SELECT * FROM Bench"},
            work + "/mariadb.tsv");
        client = std::min(client, Seconds(start));
      }
      if (read) {
        PrintComparison("MariaDB", generation, client, "mariadb -B");
      } else {
        std::printf("MariaDB  could not be filled or read\n");
      }
      // Reached whether or not the table could be read, so a started server does not outlive the
      // benchmark.
      Run({TAVRIN_SERVERS_SCRIPT, "stop", servers});
    } else {
      std::printf("MariaDB  server could not be started; skipped\n");
      Run({TAVRIN_SERVERS_SCRIPT, "stop", servers});
    }
  }

  // Resolved to the real path of the running program, so starting it again does not depend on
  // argv[0] or the search path.
  const std::string self = std::filesystem::canonical("/proc/self/exe");
  const long small = PeakMemoryOfGeneration(self, 1000, work + "/small.pdb");
  const long large = PeakMemoryOfGeneration(self, kRows, work + "/large.pdb");
  // The last figure reckons 8 bytes a row for the 64,535 extra rows, which is 504 kB. It stands
  // beside the measured growth to show how much of that the list explains.
  std::printf("memory   peak %ld kB for 1000 rows, %ld kB for %d rows: %ld kB more, record list %ld kB more\n", small,
              large, kRows, large - small, static_cast<long>((kRows - 1000) * 8 / 1024));
  return 0;
}
