// SQLColumns of every table of a folder of 200 small dBase tables (50 rows
// each) on a fresh connection.
// Usage: bench_catalog_folder_columns [--keep] [WORK-FOLDER]
#include <cstdio>

#include "bench/catalog/CatalogRun.h"
#include "bench/export/BenchData.h"
#include "bench/export/BenchRun.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  const Options options = ParseOptions(argc, argv, "folder-columns");
  WriteOdbcConfig(options.work, "");
  setenv("ODBCSYSINI", options.work.c_str(), 1);
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/t%03d.dbf", i);
    if (!WriteDbf(options.work + name, 50)) return 1;
  }
  const CatalogFigures figures = TimeColumns("DRIVER={Microsoft dBase Driver (*.dbf)};DBQ=" + options.work, "");
  PrintCatalog("SQLColumns of all tables of a folder of 200 small .dbf files", figures, 30);
  Finish(options);
  return figures.ok ? 0 : 1;
}
