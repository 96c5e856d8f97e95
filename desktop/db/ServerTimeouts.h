#pragma once
// Bounds on how long a connection waits for a database server that accepts
// the connection and then never answers. The ODBC login time-out is honoured
// by some drivers (psqlODBC) and not by others (the MySQL family's), which
// take their time-outs as connection-string keys instead.
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

// Seconds to wait for a server to answer the connection, and for any one read
// or write after that.
inline constexpr int kConnectTimeoutSeconds = 5;
inline constexpr int kReadWriteTimeoutSeconds = 60;

// True when the defined data source of that name is driven by a MariaDB or
// MySQL ODBC driver (told by the driver's library), whose time-outs are keys
// of the connection string.
bool UsesMySqlFamilyDriver(const std::string& dataSourceName);

// The time-out keys of the MySQL family's drivers.
std::vector<std::pair<std::string, std::string>> MySqlFamilyTimeoutKeys();

// A line for the connection report when the diagnostic says that the server
// did not answer in time; empty otherwise.
std::string ServerSilenceHint(const std::string& state, const std::string& message);

}  // namespace tavrin
