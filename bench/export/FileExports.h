#pragma once
// The common run of the file benchmarks: writes the data set as a file of
// one kind, exports it with tavrin-cli and converts it with the reference
// tool, alternating, and prints the figures for each row count asked for.
#include <functional>
#include <string>
#include <vector>

#include "bench/export/BenchRun.h"

namespace tavrin::bench {

struct FileBench {
  const char* name;       // short name, also of the work folder
  const char* title;      // what is compared
  const char* fileName;   // the data file in the work folder
  const char* tableName;  // the table our export asks for
  // Writes the data file; false when it cannot be made.
  std::function<bool(const std::string& path, int rows)> write;
  // The reference tool's arguments for the data file (output on stdout).
  std::function<std::vector<std::string>(const std::string& path)> reference;
  Aims aims;  // fileBytes is filled in from the written file
};

// The Python interpreter that holds Debian's csv, xlrd and dbfread modules.
constexpr const char* kPython = "/usr/bin/python3";

int RunFileBench(const FileBench& bench, int argc, char** argv);

}  // namespace tavrin::bench
