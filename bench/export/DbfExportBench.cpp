// tavrin-cli export of a dBase table through our driver, against dbfread
// reading the same table and writing its rows out as CSV.
// Usage: bench_export_dbf [--rows N]... [--keep] [WORK-FOLDER]
#include "bench/export/BenchData.h"
#include "bench/export/FileExports.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  FileBench bench{"dbf", ".dbf (our driver) vs dbfread", "bench.dbf", "bench", WriteDbf,
                  [](const std::string& path) -> std::vector<std::string> {
                    return {kPython, "-c",
                            "import csv, sys, dbfread\nw = csv.writer(sys.stdout)\n"
                            "for r in dbfread.DBF(sys.argv[1]): w.writerow(r.values())",
                            path};
                  },
                  {0.3, 0, 0}};
  return RunFileBench(bench, argc, argv);
}
