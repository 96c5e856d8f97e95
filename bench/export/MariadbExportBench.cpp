// tavrin-cli export from a MariaDB data source (Debian's MariaDB Unicode
// driver), against `mariadb -B` writing the same rows. The server is
// private to the run (started and stopped here).
// Usage: bench_export_mariadb [--rows N]... [--keep] [WORK-FOLDER]
#include "bench/export/ServerExports.h"

int main(int argc, char** argv) {
  using namespace tavrin::bench;
  auto client = [](const std::string& servers) -> std::vector<std::string> {
    return {"mariadb", "--no-defaults", "-utavrin", "--socket=" + servers + "/mysql.sock", "tavrin"};
  };
  ServerBench bench{"mariadb", "MariaDB DSN vs mariadb -B",
                    [](const std::string& servers) {
                      return "[BenchServer]\nDriver=MariaDB Unicode\nSocket=" + servers +
                             "/mysql.sock\nDatabase=tavrin\nUser=tavrin\n";
                    },
                    client,
                    [client](const std::string& servers) {
                      auto arguments = client(servers);
                      arguments.insert(arguments.end(), {"-B", "-e", "SELECT * FROM bench"});
                      return arguments;
                    },
                    // --table composes the query with the driver's own quote.
                    "DOUBLE", 1.0, ""};
  return RunServerBench(bench, argc, argv);
}
