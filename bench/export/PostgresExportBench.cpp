// tavrin-cli export from a PostgreSQL data source (Debian's PostgreSQL
// Unicode driver), against `psql -A -c` writing the same rows. The server is
// private to the run (started and stopped here).
// Usage: bench_export_postgres [--rows N]... [--keep] [WORK-FOLDER]
#include "bench/export/ServerExports.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  auto psql = [](const std::string& servers) -> std::vector<std::string> {
    return {"psql", "-X", "-q", "-h", servers, "-p", "54329", "-U", "tavrin", "-d", "tavrin"};
  };
  ServerBench bench{"postgres", "PostgreSQL DSN vs psql -A -c",
                    [](const std::string& servers) {
                      return "[BenchServer]\nDriver=PostgreSQL Unicode\nServername=" + servers +
                             "\nPort=54329\nDatabase=tavrin\nUsername=tavrin\n";
                    },
                    psql,
                    [psql](const std::string& servers) {
                      auto arguments = psql(servers);
                      arguments.insert(arguments.end(), {"-A", "-c", "SELECT * FROM bench"});
                      return arguments;
                    },
                    "DOUBLE PRECISION", 1.3, ""};
  return RunServerBench(bench, argc, argv);
}
