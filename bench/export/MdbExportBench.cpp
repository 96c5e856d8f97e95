// tavrin-cli export of an Access table through our driver, against
// mdb-export of the same table, at 1,000 and 65,000 rows (the aim holds at
// every size). No tool writes .mdb files here, so the table is Table1 of the
// public sample testV2000.mdb (texts, Byte, Integer, Long, Double, date,
// currency, yes/no) given new data pages that repeat its rows.
// Usage: bench_export_mdb [--rows N]... [--keep] [WORK-FOLDER]
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/export/FileExports.h"
#include "tests/formats/MdbGrowTable.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  const char* fixtures = std::getenv("TAVRIN_FIXTURES");
  static const std::string sample =
      std::string(fixtures && *fixtures ? fixtures : TAVRIN_DEFAULT_FIXTURES) + "/mdb/jackcess/testV2000.mdb";
  if (!std::filesystem::exists(sample)) {
    std::printf("skipped: %s is absent (set TAVRIN_FIXTURES)\n", sample.c_str());
    return 0;
  }
  FileBench bench{"mdb", ".mdb (our driver) vs mdb-export", "bench.mdb", "Table1",
                  [](const std::string& path, int rows) {
                    std::string error;
                    if (tavrin::test::GrowAccessTable(sample, path, "Table1", static_cast<std::size_t>(rows), error))
                      return true;
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return false;
                  },
                  [](const std::string& path) -> std::vector<std::string> {
                    return {"mdb-export", path, "Table1"};
                  },
                  {0.5, 2.0, 0}};
  bool rowsGiven = false;
  for (int i = 1; i < argc; ++i) rowsGiven = rowsGiven || std::string(argv[i]) == "--rows";
  if (rowsGiven) return RunFileBench(bench, argc, argv);
  std::vector<char*> arguments(argv, argv + argc);
  char rowsOption[] = "--rows", small[] = "1000", large[] = "65000";
  arguments.insert(arguments.begin() + 1, {rowsOption, small, rowsOption, large});
  return RunFileBench(bench, static_cast<int>(arguments.size()), arguments.data());
}
