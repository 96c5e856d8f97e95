#include "desktop/db/LostConnection.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace tavrin {
namespace {

bool Contains(const std::string& text, const char* part) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(part) != std::string::npos;
}

}  // namespace

bool IsLostConnection(const OdbcDiagRecord& record) {
  const std::string& state = record.state;
  if (state == "08S01" || state == "08S02" || state == "08003" || state == "08007") return true;
  if (state != "HY000") return false;
  // MySQL client errors 2006 (server has gone away), 2013 (lost connection
  // during query) and 2055 (lost connection at a stage); PostgreSQL's
  // "server closed the connection unexpectedly" and "no connection to the
  // server".
  if (record.nativeError == 2006 || record.nativeError == 2013 || record.nativeError == 2055) return true;
  return Contains(record.message, "gone away") || Contains(record.message, "lost connection") ||
         Contains(record.message, "server closed the connection") ||
         Contains(record.message, "no connection to the server") ||
         Contains(record.message, "connection not open");
}

bool ConnectionIsDead(SQLHDBC connection) {
  if (connection == SQL_NULL_HDBC) return false;
  // Room for a driver that writes the attribute as a 64-bit value.
  SQLULEN dead = SQL_CD_FALSE;
  const SQLRETURN result = SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  return SQL_SUCCEEDED(result) && dead == SQL_CD_TRUE;
}

bool StatementLostItsConnection(SQLHDBC connection, SQLHSTMT statement) {
  if (statement != SQL_NULL_HSTMT && IsLostConnection(ReadFirstDiagRecord(SQL_HANDLE_STMT, statement))) return true;
  if (connection != SQL_NULL_HDBC && IsLostConnection(ReadFirstDiagRecord(SQL_HANDLE_DBC, connection))) return true;
  return ConnectionIsDead(connection);
}

}  // namespace tavrin
