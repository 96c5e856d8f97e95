// tavrin-cli export of an Excel 97-2003 sheet through our driver, against
// xlrd reading the same workbook and writing the sheet's rows out as CSV.
// Usage: bench_export_xls [--rows N]... [--keep] [WORK-FOLDER]
#include "bench/export/BenchData.h"
#include "bench/export/FileExports.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  FileBench bench{"xls", ".xls (our driver) vs xlrd", "bench.xls", "Sheet1$", WriteXls,
                  [](const std::string& path) -> std::vector<std::string> {
                    return {kPython, "-c",
                            "import csv, sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "w = csv.writer(sys.stdout)\nfor i in range(s.nrows): w.writerow(s.row_values(i))",
                            path};
                  },
                  {0.4, 2.0, 0}};
  return RunFileBench(bench, argc, argv);
}
