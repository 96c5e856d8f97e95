#pragma once
// The common run of the server benchmarks: starts private MariaDB and
// PostgreSQL servers with the test harness script in the work folder, fills
// table `bench`, runs the comparison and stops the servers by their PIDs.
#include <functional>
#include <string>
#include <vector>

#include "bench/export/BenchRun.h"

namespace tavrin::bench {

struct ServerBench {
  const char* name;
  const char* title;
  // The data source section for odbc.ini (name BenchServer) given the
  // servers' folder.
  std::function<std::string(const std::string& servers)> dataSource;
  // The client that fills the table from SQL on its standard input.
  std::function<std::vector<std::string>(const std::string& servers)> fillClient;
  // The reference client writing SELECT * FROM bench on its standard output.
  std::function<std::vector<std::string>(const std::string& servers)> reference;
  std::string doubleType;
  double aim;
  // The query our export runs: empty for --table bench (what ticking the
  // table composes), else --sql with this text.
  std::string sql;
};

int RunServerBench(const ServerBench& bench, int argc, char** argv);

}  // namespace tavrin::bench
