/*
 * Supplies the message prefix, text copying and state resets that the ODBC entry points share.
 * Text leaves through the two copy helpers and arrives through InText. Unprepare builds on
 * CloseCursor, so a statement's rows are dropped before the SQLite statement they came from is
 * finalized.
 */
#include "odbc-driver/OdbcHandles.h"

#include <cstring>

namespace tavrin {

// An attached engine decides the kind; before that the driver name is searched in this order and
// the first match wins, with "Desktop" when nothing matches.
std::string OdbcConnection::MessagePrefix() const {
  std::string kind = "Desktop";
  if (engine) kind = engine->Provider().KindName();
  else if (driverName.find("dBase") != std::string::npos) kind = "dBase";
  else if (driverName.find("Text") != std::string::npos) kind = "Text";
  else if (driverName.find("Access") != std::string::npos) kind = "Access";
  else if (driverName.find("Excel") != std::string::npos) kind = "Excel";
  return "[Tavrin][ODBC " + kind + " Driver]";
}

SQLRETURN CopyOut(const std::string& text, SQLCHAR* buffer, SQLLEN bufferLength, SQLSMALLINT* length, Diagnostics* diag,
                  const std::string& prefix) {
  // Reports the full length, not the copied one, so the application can size a larger buffer;
  // 32767 is the largest SQLSMALLINT.
  if (length) *length = static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size(), 32767));
  if (!buffer || bufferLength <= 0) return text.empty() || !buffer ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
  // One byte is kept for the terminator: 10 characters into a 5-byte buffer copy 4, put NUL at
  // index 4 and record 01004.
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(bufferLength - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  if (n < text.size()) {
    if (diag) diag->Add("01004", prefix + " String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

SQLRETURN CopyOutInt(const std::string& text, SQLPOINTER buffer, SQLLEN bufferLength, SQLINTEGER* length, Diagnostics* diag,
                     const std::string& prefix) {
  if (length) *length = static_cast<SQLINTEGER>(text.size());
  if (!buffer || bufferLength <= 0) return SQL_SUCCESS;
  auto* out = static_cast<char*>(buffer);
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(bufferLength - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  if (n < text.size()) {
    if (diag) diag->Add("01004", prefix + " String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

std::string InText(const SQLCHAR* text, SQLLEN length) {
  if (!text) return std::string();
  // Any negative length, not just SQL_NTS, means the text must be NUL-terminated.
  if (length == SQL_NTS || length < 0) return std::string(reinterpret_cast<const char*>(text));
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

void CloseCursor(OdbcStatement* stmt) {
  stmt->result.Clear();
  stmt->cursorOpen = false;
  stmt->position = -1;
  stmt->rowsetRows = 0;
  stmt->cellsRow = -1;
  stmt->getDataColumn = 0;
  stmt->getDataOffset = 0;
}

void Unprepare(OdbcStatement* stmt) {
  CloseCursor(stmt);
  if (stmt->prepared) sqlite3_finalize(stmt->prepared);
  stmt->prepared = nullptr;
  stmt->preparedColumns.clear();
  stmt->writes.clear();
  stmt->isQuery = false;
  stmt->executed = false;
}

bool FlushDeferred(OdbcConnection* conn, Diagnostics& diag) {
  // Without an engine there is nothing to flush, which counts as success.
  if (!conn->engine) return true;
  EngineError err;
  if (conn->engine->FlushPending(err)) return true;
  diag.Add(err.state, conn->MessagePrefix() + " " + err.message);
  return false;
}

}  // namespace tavrin
