#pragma once
// Times SQLColumns through the unixODBC driver manager and our desktop-file
// driver: each run is a fresh connection (so nothing is cached from an
// earlier call) and times SQLColumns with the fetch of all its rows.
#include <string>
#include <vector>

namespace tavrin::bench {

struct CatalogFigures {
  std::vector<double> milliseconds;
  long rows = 0;  // column rows of the last run
  bool ok = false;
};

// `connect` is a full connection string; `table` a table name pattern
// (empty: every table).
CatalogFigures TimeColumns(const std::string& connect, const std::string& table, int runs = 7);
void PrintCatalog(const std::string& title, const CatalogFigures& figures, double aimMs);

}  // namespace tavrin::bench
