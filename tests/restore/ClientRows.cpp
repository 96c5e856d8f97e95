/*
 * Runs the sqlite3, mariadb and psql programs on the given SQL and turns what they print into one
 * string per row, in a common form that tests can compare. The three public functions differ in
 * their command lines; OutputLines splits the output and folds a failed run into the same kind of
 * result.
 */
#include "tests/restore/ClientRows.h"

#include <algorithm>
#include <cstdlib>

#include "tests/handheld/CliSupport.h"

namespace tavrin::test {
namespace {

std::vector<std::string> OutputLines(const CommandResult& result) {
  if (result.exitCode != 0) return {"failed: " + result.err};
  std::vector<std::string> lines;
  std::string line;
  for (char c : result.out) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // A last row without a newline still counts, while an empty line in the middle is kept: "a\n\nb"
  // gives three entries.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string ServerFolder() {
  const char* env = std::getenv("TAVRIN_TEST_ENV_DIR");
  return std::string(env ? env : ".") + "/servers";
}

}  // namespace

std::vector<std::string> SqliteRows(const std::string& file, const std::string& sql) {
  return OutputLines(RunProgram({"sqlite3", "-batch", "-bail", "-nullvalue", "NULL", "-separator", "|", file, sql}));
}

std::vector<std::string> MariaDbRows(const std::string& sql, const std::string& socket) {
  // Tabs between values; a NULL prints as NULL.
  std::vector<std::string> lines = OutputLines(
      RunProgram({"mariadb", "--no-defaults", "-u", "tavrin", "--socket=" + (socket.empty() ? ServerFolder() + "/mysql.sock" : socket),
                  "--batch", "--skip-column-names", "--raw", "-e", sql, "tavrin"}));
  // Brings the rows to the '|' form that the other two clients print directly.
  for (std::string& line : lines) std::replace(line.begin(), line.end(), '\t', '|');
  return lines;
}

std::vector<std::string> PostgresRows(const std::string& sql) {
  return OutputLines(RunProgram({"psql", "-X", "-h", ServerFolder(), "-p", "54329", "-U", "tavrin", "-d", "tavrin",
                                 "-A", "-t", "-F", "|", "-P", "null=NULL", "-v", "ON_ERROR_STOP=1", "-c", sql}));
}

}  // namespace tavrin::test
