/*
 * Runs one query on a statement handle of its own and serves the result cell by cell as display
 * text. Open executes the query, describes the columns and then counts the rows, with a second
 * statement or, if that fails, by walking its own cursor. After that a row has to be selected
 * before its values are read, because GetValueText reads whatever row the cursor stands on.
 * currentRow and lastColumnRead track the cursor and the reading progress, and decide when a row
 * must be fetched again.
 */
#include "desktop/db/OdbcResultSet.h"

#include <sqlext.h>

#include <cstring>

#include "desktop/db/AppContext.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/ErrorReports.h"
#include "desktop/db/ValueText.h"

namespace tavrin {
namespace {

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// With cursorType false the statement keeps its default cursor type, which CountRows needs for its
// second attempt.
void SetCursorAttributes(SQLHSTMT statement, bool cursorType) {
  if (cursorType) {
    SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), SQL_IS_INTEGER);
  }
  SQLSetStmtAttr(statement, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), SQL_IS_INTEGER);
}

// What the statement says of one result column (numbered from 1), asked
// with a 255-byte name buffer.
struct ColumnDescription {
  SQLCHAR name[255] = {};
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;
  SQLSMALLINT decimals = 0;
};

SQLRETURN DescribeColumn(SQLHSTMT statement, SQLUSMALLINT number, ColumnDescription& column) {
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT nullable = 0;
  const SQLRETURN result = SQLDescribeCol(statement, number, column.name, sizeof column.name, &nameLength,
                                          &column.sqlType, &column.size, &column.decimals, &nullable);
  column.name[sizeof column.name - 1] = 0;
  return result;
}

// True when the driver says an integer column holds no negative values.
bool IsUnsignedColumn(SQLHSTMT statement, size_t number, SQLSMALLINT sqlType) {
  // Other types, SQL_BIGINT among them, count as signed without asking the driver.
  if (sqlType != SQL_TINYINT && sqlType != SQL_SMALLINT && sqlType != SQL_INTEGER) return false;
  SQLLEN isUnsigned = SQL_FALSE;
  const SQLRETURN result =
      SQLColAttribute(statement, static_cast<SQLUSMALLINT>(number), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
  return Succeeded(result) && isUnsigned == SQL_TRUE;
}

}  // namespace

COdbcResultSet::COdbcResultSet(CAppContext& context) : context_(context) {}

// Freeing the statement also closes its cursor. This has to happen before the connection is
// disconnected, since SQLDisconnect frees the statements still allocated on it.
COdbcResultSet::~COdbcResultSet() { FreeStatement(); }

int16_t COdbcResultSet::GetColumnCount() { return isOpen ? columnCount : 0; }

int32_t COdbcResultSet::GetRowCount() { return isOpen ? rowCount : 0; }

std::string COdbcResultSet::GetColumnName(int16_t column) {
  if (!isOpen || column < 0 || column >= columnCount) return std::string();
  ColumnDescription description;
  // Columns count from 0 here and from 1 in ODBC. The name is not cached, so each call asks the
  // driver again.
  lastResult = DescribeColumn(statement, static_cast<SQLUSMALLINT>(column + 1), description);
  if (!Succeeded(lastResult)) return std::string();
  return reinterpret_cast<const char*>(description.name);
}

int16_t COdbcResultSet::GetColumnType(int16_t column) {
  if (!isOpen || column < 0 || column >= columnCount) return 0;
  // Types are stored unsigned; the cast brings a negative type code back, for example 65535 to -1.
  return static_cast<int16_t>(columnTypes[static_cast<size_t>(column)]);
}

int16_t COdbcResultSet::GetColumnSize(int16_t column) {
  if (!isOpen || column < 0 || column >= columnCount) return 0;
  return static_cast<int16_t>(columnSizes[static_cast<size_t>(column)]);
}

int16_t COdbcResultSet::GetColumnDecimals(int16_t column) {
  if (!isOpen || column < 0 || column >= columnCount) return 0;
  return static_cast<int16_t>(columnDecimals[static_cast<size_t>(column)]);
}

std::string COdbcResultSet::GetValueText(int32_t /*row*/, int16_t column) {
  if (!isOpen || column < 0 || column >= columnCount) return std::string();
  // The type as described: a reader that widens a column for its records
  // still shows the value as the source holds it.
  const auto type = static_cast<int16_t>(columnTypes[static_cast<size_t>(column)]);
  if (type == kCTypeUnsupported) return "Not Supported";
  // Values of a row are read once each and in column order; any other read
  // fetches the row again first.
  if (column <= lastColumnRead && currentRow >= 0 && !FetchRow(currentRow)) return std::string();
  // Reading columns 0, 2 and then 1 shows the refetch above: 1 is not past 2, so the row is
  // fetched anew, which resets lastColumnRead to -1 before it becomes 1 here.
  lastColumnRead = column;
  std::memset(valueBuffer, 0, sizeof valueBuffer);
  // Starts as null, so an indicator the driver leaves untouched does not pass for a real length.
  SQLLEN length = SQL_NULL_DATA;
  const auto number = static_cast<SQLUSMALLINT>(column + 1);
  if (type == kCTypeChar || type == kCTypeNumeric) {
    lastResult = SQLGetData(statement, number, SQL_C_CHAR, valueBuffer, sizeof valueBuffer, &length);
    // A value longer than the buffer: the driver filled it (and may not know
    // the whole length).
    if (length > static_cast<SQLLEN>(sizeof valueBuffer) || length == SQL_NO_TOTAL) length = sizeof valueBuffer;
  } else if (IsIntegerCType(type)) {
    // Asked as a 64-bit number: a value beyond the column's declared type
    // is shown as it is, not as another number.
    SQLBIGINT value = 0;
    lastResult = SQLGetData(statement, number, SQL_C_SBIGINT, &value, 0, &length);
    if (!Succeeded(lastResult) || length == SQL_NULL_DATA) return std::string();
    return std::to_string(value);
  } else {
    // ODBC ignores the buffer length for fixed-length C types, hence the 0.
    lastResult = SQLGetData(statement, number, FetchCType(type), valueBuffer, 0, &length);
  }
  // A text cut to the buffer returns SQL_SUCCESS_WITH_INFO and so is still shown.
  if (!Succeeded(lastResult)) return std::string();
  valueBuffer[sizeof valueBuffer - 1] = 0;
  return FormatValueText(type, length, valueBuffer);
}

uint32_t COdbcResultSet::BuildRecord(int32_t /*row*/, std::vector<uint8_t>& record) {
  record.clear();
  return 0;
}

bool COdbcResultSet::SelectRow(int32_t row) {
  if (!isOpen) return false;
  // The grid selects the row for each of its cells: the cursor already
  // stands on it (GetValueText fetches it again when a value is read twice).
  if (row >= 0 && row == currentRow) return true;
  return FetchRow(row);
}

bool COdbcResultSet::FetchRow(int32_t row) {
  if (row < 0) return false;
  // Right after Open currentRow is -1, so row 0 is a forward fetch; going from row 2 to row 5 is
  // an absolute fetch of ODBC row 6. From an unknown position only the absolute fetch is right.
  if (currentRow != kUnknownRow && row == currentRow + 1) {
    lastResult = SQLFetchScroll(statement, SQL_FETCH_NEXT, 0);
  } else {
    lastResult = SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, row + 1);
  }
  lastColumnRead = -1;
  if (!Succeeded(lastResult)) {
    // The cursor's place is uncertain after a failed fetch, so the next one must be absolute.
    currentRow = kUnknownRow;
    return false;
  }
  currentRow = row;
  return true;
}

int COdbcResultSet::Open(SQLHDBC connection, const std::string& query) {
  // Makes the object reusable, and sets rowCount to 0, the value that stays if no count is read.
  Close();
  lastResult = SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
  if (!Succeeded(lastResult)) {
    statement = SQL_NULL_HSTMT;
    return 0;
  }
  SetCursorAttributes(statement, true);
  lastResult = SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS);
  // The statement is kept after a refusal so that ReportStatementError can read its diagnostics;
  // the next Close, or the destructor, frees it.
  if (!Succeeded(lastResult)) return 0;
  lastResult = SQLExecute(statement);
  if (!Succeeded(lastResult)) return 0;
  isOpen = 1;
  currentRow = -1;
  if (!DescribeColumns()) return 1;
  if (!CountRows(connection, query)) CountRowsByScrolling();
  return 1;
}

void COdbcResultSet::Close() {
  // After a failed Open there is a statement but no cursor to close.
  if (isOpen) SQLCloseCursor(statement);
  FreeStatement();
  isOpen = 0;
  columnCount = 0;
  rowCount = 0;
  currentRow = kUnknownRow;
  lastColumnRead = -1;
}

void COdbcResultSet::FreeStatement() {
  if (statement != SQL_NULL_HSTMT) {
    lastResult = SQLFreeHandle(SQL_HANDLE_STMT, statement);
    statement = SQL_NULL_HSTMT;
  }
}

// Without the qualifier the name would find this member instead of the free function.
std::string COdbcResultSet::ReportStatementError() const { return tavrin::ReportStatementError(statement); }

bool COdbcResultSet::DescribeColumns() {
  // The flag lives in the shared context, so it is cleared for each newly opened query.
  context_.hasUnsupportedColumn = 0;
  SQLSMALLINT count = 0;
  lastResult = SQLNumResultCols(statement, &count);
  if (lastResult != SQL_SUCCESS) {
    columnCount = 0;
    return false;
  }
  columnCount = count;
  const auto columns = static_cast<size_t>(count > 0 ? count : 0);
  columnTypes.assign(columns, 0);
  columnSizes.assign(columns, 0);
  columnDecimals.assign(columns, 0);
  describedSizes.assign(columns, 0);
  for (size_t i = 0; i < columns; ++i) {
    ColumnDescription description;
    lastResult = DescribeColumn(statement, static_cast<SQLUSMALLINT>(i + 1), description);
    // The columns after one that cannot be described stay unsupported.
    if (!Succeeded(lastResult)) break;
    describedSizes[i] = description.size;
    // Keeps the size within the int16_t that GetColumnSize returns: 40000 is stored as 32766,
    // where a plain cast would come back as -25536. describedSizes keeps the 40000.
    columnSizes[i] = description.size >= 32768 ? kMaxColumnSize : static_cast<uint16_t>(description.size);
    columnDecimals[i] = static_cast<uint16_t>(description.decimals);
    const int16_t cType =
        GetBoundCType(description.sqlType, context_.edition, IsUnsignedColumn(statement, i + 1, description.sqlType));
    columnTypes[i] = static_cast<uint16_t>(cType);
    if (cType == kCTypeUnsupported) context_.hasUnsupportedColumn = 1;
  }
  return true;
}

// Wraps the query as a derived table, named because some databases demand an alias there. A source
// that rejects the wrapped form makes this return false, and Open then counts by scrolling. The
// separate statement leaves the main cursor where it is.
bool COdbcResultSet::CountRows(SQLHDBC connection, const std::string& query) {
  const std::string text = "SELECT COUNT(*) FROM (" + query + ") SQLRecordCountTb";
  auto* sql = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
  SQLHSTMT counter = SQL_NULL_HSTMT;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &counter))) return false;
  SetCursorAttributes(counter, true);
  lastResult = SQLExecDirect(counter, sql, SQL_NTS);
  // A mere warning also leads to the second attempt, which uses a fresh statement without the
  // dynamic cursor and does accept warnings.
  if (lastResult != SQL_SUCCESS) {
    SQLFreeHandle(SQL_HANDLE_STMT, counter);
    counter = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &counter))) return false;
    SetCursorAttributes(counter, false);
    lastResult = SQLExecDirect(counter, sql, SQL_NTS);
    if (!Succeeded(lastResult)) {
      SQLCloseCursor(counter);
      SQLFreeHandle(SQL_HANDLE_STMT, counter);
      return false;
    }
  }
  SQLINTEGER count = 0;
  SQLLEN indicator = 0;
  SQLBindCol(counter, 1, SQL_C_SLONG, &count, 0, &indicator);
  if (Succeeded(SQLFetch(counter)) && indicator != SQL_NULL_DATA) rowCount = count;
  SQLCloseCursor(counter);
  SQLFreeHandle(SQL_HANDLE_STMT, counter);
  return true;
}

// Visits the whole result once: with three rows, the fourth fetch finds no data and rowCount stays
// at 3.
void COdbcResultSet::CountRowsByScrolling() {
  rowCount = 0;
  lastResult = SQLFetchScroll(statement, SQL_FETCH_FIRST, 0);
  while (lastResult == SQL_SUCCESS) {
    ++rowCount;
    lastResult = SQLFetchScroll(statement, SQL_FETCH_NEXT, 0);
  }
  // The cursor is now past the last row. If currentRow kept the -1 from Open, FetchRow(0) would
  // fetch forward from there and find nothing.
  currentRow = kUnknownRow;
}

}  // namespace tavrin
