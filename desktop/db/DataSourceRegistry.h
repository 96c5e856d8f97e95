#pragma once
// Reading the list of defined data sources. The program never writes a data
// source: desktop files are reached through driver connection strings.
#include <string>
#include <vector>

namespace tavrin {

struct DataSourceEntry {
  std::string name;
  std::string description;  // the driver of the data source
};
// Every defined data source (user and system), in the driver manager's
// order, read on an environment of its own.
std::vector<DataSourceEntry> ListDataSources();

}  // namespace tavrin
