// Prints how long the Access reader takes to open a database and read its
// tables, against mdb-export of the same tables. The database is the first
// argument, else the 3 MB sample testV2000.mdb from $TAVRIN_FIXTURES.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "odbc-driver/formats/mdb/MdbDatabase.h"

using namespace tavrin;
using Clock = std::chrono::steady_clock;

static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

static std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int main(int argc, char** argv) {
  std::string path;
  if (argc > 1) {
    path = argv[1];
  } else if (const char* fixtures = std::getenv("TAVRIN_FIXTURES")) {
    path = std::string(fixtures) + "/mdb/jackcess/testV2000.mdb";
  }
  if (path.empty() || !std::filesystem::exists(path)) {
    std::printf("skipped: no Access database (give one as the argument or set TAVRIN_FIXTURES)\n");
    return 0;
  }
  std::printf("database: %s (%.1f MB)\n", path.c_str(), std::filesystem::file_size(path) / 1048576.0);
  auto t0 = Clock::now();
  MdbOpenResult opened = CMdbDatabase::Open(path);
  auto t1 = Clock::now();
  if (!opened.database) {
    std::printf("cannot open: %s\n", opened.error.c_str());
    return 1;
  }
  std::printf("open: %.2f ms, %zu tables\n", Ms(t1 - t0), opened.database->GetTables().size());
  double ours = 0, theirs = 0;
  std::size_t rows = 0;
  for (const auto& t : opened.database->GetTables()) {
    auto a = Clock::now();
    MdbTableResult table = opened.database->ReadTable(t.name);
    auto b = Clock::now();
    std::string command = "mdb-export " + Quote(path) + " " + Quote(t.name) + " > /dev/null";
    auto c = Clock::now();
    int status = std::system(command.c_str());
    auto d = Clock::now();
    if (status != 0) std::printf("mdb-export failed on %s\n", t.name.c_str());
    std::printf("  %-20s %7zu rows  reader %8.2f ms  mdb-export %8.2f ms\n", t.name.c_str(), table.table.rows.size(),
                Ms(b - a), Ms(d - c));
    ours += Ms(b - a) + Ms(t1 - t0);  // mdb-export opens the file for every table
    theirs += Ms(d - c);
    rows += table.table.rows.size();
  }
  std::printf("all tables (%zu rows): reader with open %.2f ms, mdb-export %.2f ms, ratio %.2f\n", rows, ours, theirs,
              theirs > 0 ? ours / theirs : 0.0);
  std::printf("note: no public Access file with a 100,000-row table is at hand and none can be written here; "
              "mdb-export's time includes starting the program\n");
  return 0;
}
