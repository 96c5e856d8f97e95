// SQLColumns of one 65,000-row dBase table on a fresh connection: describing
// the columns needs the file's header only.
// Usage: bench_catalog_dbf_columns [--rows N] [--keep] [WORK-FOLDER]
#include <cstdio>

#include "bench/catalog/CatalogRun.h"
#include "bench/export/BenchData.h"
#include "bench/export/BenchRun.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  const Options options = ParseOptions(argc, argv, "dbf-columns");
  WriteOdbcConfig(options.work, "");
  setenv("ODBCSYSINI", options.work.c_str(), 1);
  if (!WriteDbf(options.work + "/bench.dbf", options.rows.front())) return 1;
  const CatalogFigures figures =
      TimeColumns("DRIVER={Microsoft dBase Driver (*.dbf)};DBQ=" + options.work, "bench");
  PrintCatalog("SQLColumns of a " + std::to_string(options.rows.front()) + "-row .dbf table", figures, 5);
  Finish(options);
  return figures.ok ? 0 : 1;
}
