/*
 * Saves tables through the program's own generator and uses plain ODBC calls to look at the
 * result. MakeBackup fills the context, opens a reader on the composed query and passes both to
 * GenerateDatabase, while QueryRows works on a bare connection handle and so checks a table
 * without the program's reader. Failures come back as text and not as test failures, so the caller
 * compares the text and reports it.
 */
#include "tests/restore/RestoreTestSupport.h"

#include <sqlext.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "tests/db/OdbcTestSupport.h"

namespace tavrin::test {

std::string MakeBackup(COdbcConnection& connection, CAppContext& context, const std::string& table,
                       const std::string& path, uint16_t* kind) {
  // The context is set before the reader is built on it, and the same context then goes to
  // GenerateDatabase.
  context.edition = 2;
  context.currentTableName = table;
  context.currentSql = ComposeTableQuery({table}, NameQuotingOf(connection));
  context.hasUnsupportedColumn = 0;
  COdbcTableReader reader(context);
  // On this early return kind is left untouched, so it means something only when generation was
  // reached.
  if (!reader.Open(connection.GetConnectionHandle(), context.currentSql)) return reader.ReportStatementError();
  GenerationSource source;
  source.sourceText = connection.GetConnectText();
  GenerationReport report;
  const bool written = GenerateDatabase(reader, path, table, context, source, GenerationHooks{}, report);
  reader.Close();
  if (kind) *kind = report.sourceKind;
  return written ? std::string() : "not generated: " + report.errorText;
}

std::vector<std::string> QueryRows(SQLHDBC connection, const std::string& sql) {
  std::vector<std::string> rows;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  // A failure is returned as a single row, so a test comparing rows fails and shows the reason.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) return {"no statement"};
  // SQLExecDirect takes a pointer to non-const characters, hence the copy.
  std::string text = sql;
  if (!SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, sizeof message, &length);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return {std::string("failed: ") + reinterpret_cast<char*>(message)};
  }
  SQLSMALLINT columns = 0;
  SQLNumResultCols(statement, &columns);
  while (SQL_SUCCEEDED(SQLFetch(statement))) {
    std::string row;
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
      char value[4096] = {};
      SQLLEN indicator = 0;
      SQLGetData(statement, column, SQL_C_CHAR, value, sizeof value, &indicator);
      if (column > 1) row += '|';
      // A NULL is known only by its indicator; the buffer is then still empty, just as for an
      // empty text.
      row += indicator == SQL_NULL_DATA ? std::string("NULL") : std::string(value);
    }
    rows.push_back(row);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return rows;
}

std::string ExecuteAll(SQLHDBC connection, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) {
    const std::string error = Execute(connection, sql);
    if (!error.empty()) return error;
  }
  return {};
}

std::string FreshFolder(const std::string& name) {
  const std::string folder = std::filesystem::current_path() / name;
  // Removing a folder that does not exist is not an error, so the first run works too.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string CurrentFolder() { return std::filesystem::current_path(); }

}  // namespace tavrin::test
