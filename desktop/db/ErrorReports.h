#pragma once
// The texts the user sees when a source refuses a connection or a query,
// and the test that decides whether asking for a user name and password
// may help.
#include <cstdint>
#include <string>

#include "desktop/db/OdbcDiagnostics.h"

namespace tavrin {

// "Failed to connect to database." and the first diagnostic record.
std::string FormatConnectReport(const OdbcDiagRecord& record);
// The record alone, as the login flow shows it.
std::string FormatClassifiedReport(const OdbcDiagRecord& record);
// The statement report, with the renaming hint when a table name longer
// than 8 characters was not found (the limit of dBase file names).
std::string FormatStatementReport(const OdbcDiagRecord& record);
// True when the record looks like a missing or wrong login.
bool NeedsLogin(const OdbcDiagRecord& record);

// The same over a live handle (handleType 2 for a connection, 3 for a
// statement). A handle without diagnostics gives empty fields.
std::string ReportConnectError(int16_t handleType, void* handle);
// Writes the record into the result and sets needsLogin.
std::string ClassifyConnectError(int16_t handleType, void* handle, bool& needsLogin);
std::string ReportStatementError(void* statement);

}  // namespace tavrin
