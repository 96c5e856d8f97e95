#pragma once
// Registering and removing the program's temporary user data source, and
// reading the list of defined data sources.
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// A semicolon-separated attribute text ("DSN=x;DBQ=y") in the form the ODBC
// installer takes: NUL-separated pairs ending in a double NUL.
std::string ToInstallerAttributes(std::string_view semicolonText);

// Adds the user data source named by the DSN key of attributes
// (semicolon-separated) for driverName. The driver's setup entry does it
// when the driver has one; otherwise the data source is written into the
// user's ODBC configuration directly, so a driver installed without a setup
// library works too. A PWD value is never written. True when either way
// succeeded.
bool RegisterUserDataSource(const std::string& driverName, const std::string& attributes);
// Removes it again, the same two ways.
bool RemoveUserDataSource(const std::string& driverName, const std::string& attributes);

struct DataSourceEntry {
  std::string name;
  std::string description;  // the driver of the data source
};
// Every defined data source (user and system), in the driver manager's
// order, read on an environment of its own.
std::vector<DataSourceEntry> ListDataSources();

}  // namespace tavrin
