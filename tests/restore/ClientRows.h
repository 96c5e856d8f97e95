#pragma once
// What a restore wrote, read back without the driver that wrote it.
#include <string>
#include <vector>

namespace tavrin::test {

// Rows as the servers' and SQLite's own command-line clients print them
// (values joined by '|', NULL as "NULL"), to check what a restore wrote
// without the driver that wrote it. A failure comes back as one line
// starting "failed: ".
std::vector<std::string> SqliteRows(const std::string& file, const std::string& sql);
// The harness's MariaDB (socket below $TAVRIN_TEST_ENV_DIR/servers, or the
// one given) and PostgreSQL, database "tavrin", as user "tavrin".
std::vector<std::string> MariaDbRows(const std::string& sql, const std::string& socket = {});
std::vector<std::string> PostgresRows(const std::string& sql);

}  // namespace tavrin::test
