// Prints how long the Access reader takes to open a database and read a
// 100,000-row table, against mdb-export of the same table (one run each).
// The table is made from the 3 MB sample testV2000.mdb ($TAVRIN_FIXTURES):
// its Table1 gets new data pages repeating its rows. A database given as the
// first argument (and a table as the second) is read as it is instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "odbc-driver/formats/mdb/MdbDatabase.h"
#include "tests/formats/MdbGrowTable.h"

using namespace tavrin;
using Clock = std::chrono::steady_clock;

static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

static std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int main(int argc, char** argv) {
  std::string path, table = "Table1";
  std::filesystem::path work;
  if (argc > 1) {
    path = argv[1];
    if (argc > 2) table = argv[2];
  } else if (const char* fixtures = std::getenv("TAVRIN_FIXTURES")) {
    std::string source = std::string(fixtures) + "/mdb/jackcess/testV2000.mdb";
    if (!std::filesystem::exists(source)) {
      std::printf("skipped: %s is absent\n", source.c_str());
      return 0;
    }
    std::printf("source: %s (%.1f MB)\n", source.c_str(), std::filesystem::file_size(source) / 1048576.0);
    char dir[] = "/tmp/tavrin-mdb-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    work = dir;
    path = (work / "large.mdb").string();
    std::string error;
    if (!test::GrowAccessTable(source, path, table, 100000, error)) {
      std::printf("cannot make the table: %s\n", error.c_str());
      return 1;
    }
  } else {
    std::printf("skipped: set TAVRIN_FIXTURES or give a database as the argument\n");
    return 0;
  }
  std::printf("database: %s (%.1f MB), table %s\n", path.c_str(), std::filesystem::file_size(path) / 1048576.0,
              table.c_str());
  auto t0 = Clock::now();
  MdbOpenResult opened = CMdbDatabase::Open(path);
  auto t1 = Clock::now();
  if (!opened.database) {
    std::printf("cannot open: %s\n", opened.error.c_str());
    return 1;
  }
  MdbTableResult result = opened.database->ReadTable(table);
  auto t2 = Clock::now();
  if (!result.error.empty()) {
    std::printf("cannot read: %s\n", result.error.c_str());
    return 1;
  }
  std::string command = "mdb-export " + Quote(path) + " " + Quote(table) + " > /dev/null";
  auto t3 = Clock::now();
  int status = std::system(command.c_str());
  auto t4 = Clock::now();
  double ours = Ms(t2 - t0), theirs = Ms(t4 - t3);
  std::printf("reader: open %.2f ms, read %zu rows %.2f ms, together %.2f ms\n", Ms(t1 - t0), result.table.rows.size(),
              Ms(t2 - t1), ours);
  std::printf("mdb-export of the same table: %.2f ms%s\n", theirs, status == 0 ? "" : " (failed)");
  std::printf("ratio reader / mdb-export: %.2f\n", theirs > 0 ? ours / theirs : 0.0);
  if (!work.empty()) std::filesystem::remove_all(work);
  return 0;
}
