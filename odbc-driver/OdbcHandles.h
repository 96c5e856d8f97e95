#pragma once
// The driver's environment, connection and statement handles, each with its
// own diagnostic records.
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "odbc-driver/Convert.h"
#include "odbc-driver/ResultSet.h"
#include "odbc-driver/SqlEngine.h"

namespace tavrin {

struct DiagRecord {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

struct Diagnostics {
  std::vector<DiagRecord> records;
  void Clear() { records.clear(); }
  void Add(std::string state, std::string message, SQLINTEGER native = 0) {
    records.push_back({std::move(state), native, std::move(message)});
  }
};

struct OdbcConnection;
struct OdbcStatement;

struct OdbcEnvironment {
  Diagnostics diag;
  SQLINTEGER odbcVersion = SQL_OV_ODBC3;
  std::vector<OdbcConnection*> connections;
};

struct OdbcConnection {
  OdbcEnvironment* env = nullptr;
  Diagnostics diag;
  std::unique_ptr<CSqlEngine> engine;
  std::string dsn, dbq, user, driverName;
  SQLUINTEGER loginTimeout = 0;
  bool autocommit = true;
  std::vector<OdbcStatement*> statements;
  // "[Tavrin][ODBC dBase Driver]" and so on: the prefix of every message.
  std::string MessagePrefix() const;
  void Error(const std::string& state, const std::string& message, SQLINTEGER native = 0) {
    diag.Add(state, MessagePrefix() + " " + message, native);
  }
};

struct ColumnBinding {
  SQLSMALLINT cType = 0;
  SQLPOINTER target = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN* indicator = nullptr;
};

struct ParameterBinding {
  SQLSMALLINT ioType = SQL_PARAM_INPUT;
  SQLSMALLINT cType = SQL_C_DEFAULT;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN columnSize = 0;
  SQLSMALLINT decimals = 0;
  SQLPOINTER value = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN* indicator = nullptr;
  bool bound = false;
};

struct OdbcStatement {
  OdbcConnection* conn = nullptr;
  Diagnostics diag;
  std::string sql;
  sqlite3_stmt* prepared = nullptr;
  std::set<std::string> writes;
  bool isQuery = false;       // has result columns
  bool executed = false;
  bool cursorOpen = false;
  CResultSet result;
  std::vector<ResultColumn> preparedColumns;  // before execution
  SQLLEN rowCount = -1;
  // Cursor: index of the first row of the current rowset; -1 before the first row.
  long long position = -1;
  std::size_t rowsetRows = 0;  // rows in the current rowset
  std::vector<CellView> cells;
  long long cellsRow = -1;
  // SQLGetData state.
  SQLUSMALLINT getDataColumn = 0;
  std::size_t getDataOffset = 0;
  // Attributes.
  SQLULEN cursorType = SQL_CURSOR_FORWARD_ONLY;
  SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
  SQLULEN rowArraySize = 1;
  SQLULEN bindType = SQL_BIND_BY_COLUMN;
  SQLULEN* bindOffset = nullptr;
  SQLULEN* rowsFetched = nullptr;
  SQLUSMALLINT* rowStatus = nullptr;
  SQLULEN maxRows = 0;
  SQLULEN queryTimeout = 0;
  SQLULEN paramsetSize = 1;
  SQLULEN* paramsProcessed = nullptr;
  SQLUSMALLINT* paramStatus = nullptr;
  SQLULEN keysetSize = 0;
  SQLULEN retrieveData = SQL_RD_ON;
  SQLULEN noScan = SQL_NOSCAN_OFF;
  SQLULEN useBookmarks = SQL_UB_OFF;
  SQLULEN maxLength = 0;
  SQLULEN cursorScrollable = SQL_NONSCROLLABLE;
  SQLULEN cursorSensitivity = SQL_INSENSITIVE;
  std::vector<ColumnBinding> bindings;     // index 0 unused (bookmark)
  std::vector<ParameterBinding> parameters;  // index 0 unused

  void Error(const std::string& state, const std::string& message, SQLINTEGER native = 0) {
    diag.Add(state, conn->MessagePrefix() + " " + message, native);
  }
};

// The statement of a handle passed to an entry point, its diagnostics
// cleared for the new call (null stays null).
inline OdbcStatement* CheckedStatement(SQLHSTMT handle) {
  auto* stmt = static_cast<OdbcStatement*>(handle);
  if (stmt) stmt->diag.Clear();
  return stmt;
}

// Copies a text into an output buffer of `bufferLength` bytes, sets the
// length, and returns SQL_SUCCESS_WITH_INFO (01004 recorded) on truncation.
SQLRETURN CopyOut(const std::string& text, SQLCHAR* buffer, SQLLEN bufferLength, SQLSMALLINT* length, Diagnostics* diag,
                  const std::string& prefix);
SQLRETURN CopyOutInt(const std::string& text, SQLPOINTER buffer, SQLLEN bufferLength, SQLINTEGER* length, Diagnostics* diag,
                     const std::string& prefix);

// A text argument (NUL-terminated when `length` is SQL_NTS).
std::string InText(const SQLCHAR* text, SQLLEN length);

// Closes the cursor and forgets the rows.
void CloseCursor(OdbcStatement* stmt);
// Frees the prepared statement.
void Unprepare(OdbcStatement* stmt);

// Flushes writes that autocommit deferred, recording a failure on `diag`.
bool FlushDeferred(OdbcConnection* conn, Diagnostics& diag);

}  // namespace tavrin
