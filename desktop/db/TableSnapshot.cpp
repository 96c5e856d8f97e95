/*
 * Copies the rows of a query into memory, puts them back through a prepared INSERT, compares two
 * such copies and writes one out as CSV. Reading fixes a C type for each column, and that type
 * then decides how its values are fetched, bound and printed, so columns_ and the values in rows_
 * must stay in the same order. A failed read empties the snapshot, while a failed write leaves the
 * rows in memory. Both record in linkLost_ whether the link broke, and both clear it on entry.
 */
#include "desktop/db/TableSnapshot.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "desktop/db/ErrorReports.h"
#include "desktop/db/LostConnection.h"
#include "desktop/db/OdbcStatement.h"

namespace tavrin {
namespace {

// Decides the form a value is kept in. SQL_REAL widens to double without loss; types not listed,
// such as decimals and dates, travel as text, so their digits do not pass through binary floating
// point.
SQLSMALLINT SnapshotCType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    default: return SQL_C_CHAR;
  }
}

// Reads one value of the current row, in pieces when it is long.
bool ReadValue(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType, SnapshotValue& value) {
  value = SnapshotValue{};
  if (cType == SQL_C_DOUBLE) {
    double number_value = 0;
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(statement, number, SQL_C_DOUBLE, &number_value, sizeof number_value, &indicator))) {
      return false;
    }
    value.isNull = indicator == SQL_NULL_DATA;
    if (!value.isNull) value.bytes.assign(reinterpret_cast<const char*>(&number_value), sizeof number_value);
    return true;
  }
  // A text piece ends with a zero byte the driver adds; binary pieces fill
  // the buffer.
  char piece[4096];
  // The usable part of a piece: 4095 bytes for text, whose last byte is the driver's zero, and
  // 4096 for binary.
  const size_t room = cType == SQL_C_CHAR ? sizeof piece - 1 : sizeof piece;
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN result = SQLGetData(statement, number, cType, piece, sizeof piece, &indicator);
    // Nothing is left after the earlier pieces, so the value is complete; this is not a failure.
    if (result == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(result)) return false;
    if (indicator == SQL_NULL_DATA) {
      value.isNull = true;
      return true;
    }
    value.isNull = false;
    // The indicator gives the bytes that were left before this call. A text of 10000 bytes reports
    // 10000, then 5905, then 1810: the first two exceed 4095 and each add a full piece, the third
    // adds 1810 and ends the loop.
    const bool more = result == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > room);
    const size_t length = more || indicator == SQL_NO_TOTAL ? room : static_cast<size_t>(indicator);
    value.bytes.append(piece, std::min(length, room));
    if (!more) return true;
  }
}

std::string Report(SQLHSTMT statement) { return "ODBC Reports : \n\n" + ReportStatementError(statement); }

}  // namespace

bool CTableSnapshot::Read(SQLHDBC connection, const std::string& selectSql, std::string& errorText) {
  columns_.clear();
  rows_.clear();
  linkLost_ = false;
  COdbcStatement statement(connection);
  // The ODBC call takes a pointer to non-const characters, hence the local copy.
  std::string sql = selectSql;
  if (!statement.Valid() || !SQL_SUCCEEDED(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()),
                                                         SQL_NTS))) {
    linkLost_ = statement.NoteFailure();
    errorText = Report(statement.Get());
    return false;
  }
  SQLSMALLINT count = 0;
  SQLNumResultCols(statement.Get(), &count);
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    SnapshotColumn column;
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT nullable = 0;
    if (!SQL_SUCCEEDED(SQLDescribeCol(statement.Get(), static_cast<SQLUSMALLINT>(i), name, sizeof name, &nameLength,
                                      &column.sqlType, &column.size, &column.decimals, &nullable))) {
      linkLost_ = statement.NoteFailure();
      errorText = Report(statement.Get());
      // Columns described so far are dropped, so a failed read does not leave a header without
      // rows.
      columns_.clear();
      return false;
    }
    column.name = reinterpret_cast<const char*>(name);
    column.cType = SnapshotCType(column.sqlType);
    columns_.push_back(column);
  }
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement.Get());
    // Tested before SQL_SUCCEEDED, which counts the end of the rows as not succeeded.
    if (fetched == SQL_NO_DATA) break;
    bool read = SQL_SUCCEEDED(fetched);
    SnapshotRow row(columns_.size());
    // Columns are fetched in ascending order, which many drivers require of SQLGetData. The loop
    // stops at the first failure, so the report below describes that call and not a later one.
    for (size_t i = 0; read && i < columns_.size(); ++i) {
      read = ReadValue(statement.Get(), static_cast<SQLUSMALLINT>(i + 1), columns_[i].cType, row[i]);
    }
    if (!read) {
      linkLost_ = statement.NoteFailure();
      errorText = Report(statement.Get());
      columns_.clear();
      rows_.clear();
      return false;
    }
    rows_.push_back(std::move(row));
  }
  return true;
}

bool CTableSnapshot::WriteBack(SQLHDBC connection, const std::string& insertSql, std::string& errorText) const {
  linkLost_ = false;
  // With no rows there is nothing to prepare, so the statement text is not even looked at.
  if (rows_.empty()) return true;
  COdbcStatement insert(connection);
  std::string sql = insertSql;
  if (!insert.Valid() || !SQL_SUCCEEDED(SQLPrepare(insert.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
    linkLost_ = insert.NoteFailure();
    errorText = Report(insert.Get());
    return false;
  }
  // The driver keeps the addresses given at binding and reads them in SQLExecute. Both vectors
  // therefore get their full size here and are not resized while the rows are written.
  std::vector<std::string> buffers(columns_.size());
  std::vector<SQLLEN> indicators(columns_.size());
  // Each row is bound afresh, since a longer value can move a string's storage. Rows added before
  // a refusal are not removed here; undoing them is a matter for the connection's transaction.
  for (const SnapshotRow& row : rows_) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const SnapshotColumn& column = columns_[i];
      buffers[i] = row[i].bytes;
      // Taken before the ending zero is added, so that zero does not count as part of the value.
      indicators[i] = row[i].isNull ? SQL_NULL_DATA : static_cast<SQLLEN>(buffers[i].size());
      // A value is bound as long as it is, so no column is cut to its
      // described size; text gets its ending zero.
      if (column.cType == SQL_C_CHAR) buffers[i].push_back('\0');
      // The larger of the described size and the value's own length: size 10 with 25 bytes gives
      // 25. Where both are 0, 1 is passed instead, because drivers may refuse a zero size.
      const SQLULEN size = std::max<SQLULEN>(column.size, row[i].bytes.size());
      if (!SQL_SUCCEEDED(SQLBindParameter(insert.Get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                          column.cType, column.sqlType, size > 0 ? size : 1, column.decimals,
                                          buffers[i].data(), static_cast<SQLLEN>(buffers[i].size()),
                                          &indicators[i]))) {
        linkLost_ = insert.NoteFailure();
        errorText = Report(insert.Get());
        return false;
      }
    }
    if (!SQL_SUCCEEDED(SQLExecute(insert.Get()))) {
      linkLost_ = insert.NoteFailure();
      errorText = Report(insert.Get());
      return false;
    }
  }
  return true;
}

namespace {

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c".
void AppendCsvField(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

std::string CsvText(const SnapshotColumn& column, const SnapshotValue& value) {
  if (value.isNull) return {};
  if (column.cType == SQL_C_DOUBLE && value.bytes.size() == sizeof(double)) {
    double number = 0;
    std::memcpy(&number, value.bytes.data(), sizeof number);
    char text[40];
    // Seventeen significant digits are enough to get the same double back from the text; 0.1 is
    // written as 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
  }
  if (column.cType == SQL_C_BINARY) {
    // Two digits a byte, high half first: the bytes 10 and 255 give 0x0AFF. An empty binary value
    // gives 0x, which keeps it apart from NULL.
    static const char* kHex = "0123456789ABCDEF";
    std::string hex = "0x";
    for (unsigned char byte : value.bytes) {
      hex += kHex[byte >> 4];
      hex += kHex[byte & 15];
    }
    return hex;
  }
  return value.bytes;
}

}  // namespace

std::string CTableSnapshot::AsCsv() const {
  std::string out;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvField(out, columns_[i].name);
  }
  out += "\r\n";
  for (const SnapshotRow& row : rows_) {
    for (size_t i = 0; i < columns_.size() && i < row.size(); ++i) {
      if (i > 0) out += ',';
      AppendCsvField(out, CsvText(columns_[i], row[i]));
    }
    out += "\r\n";
  }
  return out;
}

bool CTableSnapshot::SameRows(const CTableSnapshot& other) const {
  if (columns_.size() != other.columns_.size() || rows_.size() != other.rows_.size()) return false;
  std::vector<SnapshotRow> mine = rows_;
  std::vector<SnapshotRow> theirs = other.rows_;
  // Sorted copies make the row order irrelevant while duplicates still count: A, A, B differs from
  // A, B, B. Doubles are compared as raw bytes, so the sort order is not numeric, but it is the
  // same on both sides.
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  return mine == theirs;
}

}  // namespace tavrin
