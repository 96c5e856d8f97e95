// tavrin-cli export of a .csv file through our text driver, against Python's
// csv module reading the same file and writing its rows out.
// Usage: bench_export_csv [--rows N]... [--keep] [WORK-FOLDER]
#include "bench/export/BenchData.h"
#include "bench/export/FileExports.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  FileBench bench{"csv", ".csv (our driver) vs Python csv", "bench.csv", "bench.csv", WriteCsv,
                  [](const std::string& path) -> std::vector<std::string> {
                    return {kPython, "-c",
                            "import csv, sys\nw = csv.writer(sys.stdout)\n"
                            "for r in csv.reader(open(sys.argv[1], newline='')): w.writerow(r)",
                            path};
                  },
                  {1.0, 1.5, 0}};
  return RunFileBench(bench, argc, argv);
}
