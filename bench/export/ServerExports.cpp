/*
 * Runs the database comparisons against servers that live only as long as the run. After the
 * start, each row count fills the table through the client, writes its own ODBC configuration and
 * times both exports. The servers' folder lies inside the work folder, so the servers are stopped
 * before Finish, which may remove it.
 */
#include "bench/export/ServerExports.h"

#include <cstdio>
#include <filesystem>

#include "bench/export/BenchData.h"

namespace tavrin::bench {

int RunServerBench(const ServerBench& bench, int argc, char** argv) {
  const Options options = ParseOptions(argc, argv, bench.name);
  // The postgres account that runs PostgreSQL must reach its socket folder.
  std::filesystem::permissions(options.work, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
  const std::string servers = options.work + "/servers";
  Command start, stop;
  start.arguments = {TAVRIN_SERVERS_SCRIPT, "start", servers};
  stop.arguments = {TAVRIN_SERVERS_SCRIPT, "stop", servers};
  start.stderrPath = options.work + "/servers.log";
  if (!RunChecked(start, "starting the servers")) {
    std::fprintf(stderr, "see %s\n", start.stderrPath.c_str());
    // A failed start can leave a server running, so the stop command is run here too.
    RunOnce(stop);
    return 1;
  }
  bool ok = true;
  for (int rows : options.rows) {
    const std::string folder = options.work + "/" + std::to_string(rows);
    std::filesystem::create_directories(folder);
    Command fill;
    fill.arguments = bench.fillClient(servers);
    fill.stdinPath = folder + "/fill.sql";
    if (!WriteFillSql(fill.stdinPath, rows, bench.doubleType) || !RunChecked(fill, "filling the table")) {
      ok = false;
      // Leaves the loop instead of returning, so that the servers are still stopped and the
      // failure reaches the exit status.
      break;
    }
    const auto environment = WriteOdbcConfig(folder, bench.dataSource(servers));
    Command ours = ExportCommand("dsn:BenchServer", "bench", folder + "/ours.pdb", environment);
    if (!bench.sql.empty()) {
      // Relies on the argument order of ExportCommand: program, export, source, --table, table.
      // Places 3 and 4 are thus the option and its value. A query replaces the table name, so
      // --name supplies one.
      ours.arguments[3] = "--sql";
      ours.arguments[4] = bench.sql;
      ours.arguments.insert(ours.arguments.end(), {"--name", "bench"});
    }
    ours.stderrPath = folder + "/ours.err";
    Command reference;
    reference.arguments = bench.reference(servers);
    reference.stdoutPath = folder + "/reference.out";
    const Comparison figures = Alternate(ours, reference);
    Report(std::string(bench.title) + ": " + std::to_string(rows) + " rows x 10 columns", ours, reference, figures,
           {bench.aim, 0, 0});
    ok = ok && figures.ok;
  }
  RunOnce(stop);
  Finish(options);
  return ok ? 0 : 1;
}

}  // namespace tavrin::bench
