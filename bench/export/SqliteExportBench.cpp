// tavrin-cli export from a SQLite data source (Debian's SQLite3 ODBC
// driver), against `sqlite3 -csv` writing the same rows.
// Usage: bench_export_sqlite [--rows N]... [--keep] [WORK-FOLDER]
#include <cstdio>
#include <filesystem>

#include "bench/export/BenchData.h"
#include "bench/export/BenchRun.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  const Options options = ParseOptions(argc, argv, "sqlite");
  bool ok = true;
  for (int rows : options.rows) {
    const std::string folder = options.work + "/" + std::to_string(rows);
    std::filesystem::create_directories(folder);
    const std::string db = folder + "/bench.db";
    // sqlite3 opens an existing file as it is, so a database left in a reused work folder would
    // still hold its old table when the fill starts. Removing an absent file is no error.
    std::filesystem::remove(db);
    Command fill;
    fill.arguments = {"sqlite3", db};
    fill.stdinPath = folder + "/fill.sql";
    if (!WriteFillSql(fill.stdinPath, rows, "DOUBLE") || !RunChecked(fill, "filling the SQLite table")) return 1;
    // The section name must match the dsn: source given to the export below.
    const auto environment = WriteOdbcConfig(folder, "[BenchSqlite]\nDriver=SQLite3\nDatabase=" + db + "\n");
    Command ours = ExportCommand("dsn:BenchSqlite", "bench", folder + "/ours.pdb", environment);
    ours.stderrPath = folder + "/ours.err";
    Command reference;
    // The query is an argument here, so standard input can stay /dev/null, unlike in the fill.
    reference.arguments = {"sqlite3", "-csv", db, "SELECT * FROM bench"};
    reference.stdoutPath = folder + "/reference.csv";
    const Comparison figures = Alternate(ours, reference);
    // Ours may take up to 1.3 times the reference: 0.50 s there allows 0.65 s here. The zero
    // factor means no memory aim.
    Report("SQLite DSN vs sqlite3 -csv: " + std::to_string(rows) + " rows x 10 columns", ours, reference, figures,
           {1.3, 0, 0});
    ok = ok && figures.ok;
  }
  Finish(options);
  return ok ? 0 : 1;
}
