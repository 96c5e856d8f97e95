#pragma once
// What the restore tests share: backup copies made from a live table exactly
// as the program saves them, the rows of a table read back as text through
// the driver, and statements run on a connection.
#include <sql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/OdbcConnection.h"

namespace tavrin::test {

// Generates a table database of "Select * from" the table (quoted as the
// main window quotes it) into path; the source kind it got in kind. The
// table name is the one the main window would have ticked. Empty on
// success, else why not.
std::string MakeBackup(COdbcConnection& connection, CAppContext& context, const std::string& table,
                       const std::string& path, uint16_t* kind = nullptr);

// Every row of the query, each as its values (SQL_C_CHAR) joined by '|',
// NULL as "NULL".
std::vector<std::string> QueryRows(SQLHDBC connection, const std::string& sql);

// Runs the statements in order; the first failure as text, else empty.
std::string ExecuteAll(SQLHDBC connection, const std::vector<std::string>& statements);

// A fresh folder below the test's working folder.
std::string FreshFolder(const std::string& name);
std::string CurrentFolder();

}  // namespace tavrin::test
