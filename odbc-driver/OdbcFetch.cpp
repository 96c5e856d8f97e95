// Bound columns, scrolling, SQLGetData and adding rows through bound columns.
#include <cstring>

#include "odbc-driver/OdbcHandles.h"

using namespace tavrin;

namespace {

// Address of row `row` of a bound buffer, by column-wise or row-wise binding.
char* BoundAddress(const OdbcStatement* stmt, void* base, std::size_t elementSize, std::size_t row) {
  // An unbound buffer stays null instead of turning into a small bogus address once offsets are
  // added; callers test for null afterwards.
  if (!base) return nullptr;
  char* p = static_cast<char*>(base);
  // The offset is read through the application's pointer on each call, so it can move all buffers
  // between fetches without binding again. In row-wise binding bindType holds the size of one row
  // structure: with 24, row 2 lies 48 bytes on, whatever the column's type.
  if (stmt->bindOffset) p += *stmt->bindOffset;
  if (stmt->bindType == SQL_BIND_BY_COLUMN) p += row * elementSize;
  else p += row * stmt->bindType;
  return p;
}

// Distance between rows in column-wise binding. Fixed-size C types use their own size and ignore
// the buffer length; for the others, such as text, the bound buffer length is the stride.
std::size_t ElementSize(const ColumnBinding& b) {
  SQLLEN fixed = FixedCTypeSize(b.cType);
  return static_cast<std::size_t>(fixed > 0 ? fixed : std::max<SQLLEN>(b.bufferLength, 0));
}

// Keeps one decoded row in stmt->cells, identified by cellsRow, so reading several columns of a
// row decodes it once. Code that replaces the result must also reset cellsRow, or cells of the old
// result would be returned for the same row number.
void LoadRow(OdbcStatement* stmt, long long row) {
  if (stmt->cellsRow == row) return;
  stmt->result.GetRow(static_cast<std::size_t>(row), stmt->cells);
  stmt->cellsRow = row;
}

// Moves the cursor and fills the bound buffers for one rowset. Positions are zero-based: -1 stands
// before the first row and n after the last. Each orientation only computes start; the range check
// afterwards turns anything outside the result into SQL_NO_DATA.
SQLRETURN FetchRowset(OdbcStatement* stmt, SQLSMALLINT orientation, SQLLEN offset) {
  if (!stmt->cursorOpen) {
    stmt->Error("24000", "Invalid cursor state: no result is open");
    return SQL_ERROR;
  }
  const auto n = static_cast<long long>(stmt->result.RowCount());
  const auto size = static_cast<long long>(stmt->rowArraySize);
  long long start = 0;
  const long long current = stmt->position;
  switch (orientation) {
    case SQL_FETCH_NEXT:
      if (current < 0) start = 0;
      else if (current >= n) start = n;
      else start = current + static_cast<long long>(std::max<std::size_t>(stmt->rowsetRows, 1));
      break;
    case SQL_FETCH_PRIOR:
      if (current < 0) start = -1;
      else if (current >= n) start = n - size;
      else start = current - size;
      // A step back that would pass the beginning is cut to the first row: from position 2 with
      // size 4, start is -2 and becomes 0. From position 0 it stays negative, and the cursor ends
      // up before the first row.
      if (start < 0 && current > 0) start = 0;
      break;
    case SQL_FETCH_FIRST: start = 0; break;
    case SQL_FETCH_LAST: start = n - size < 0 ? 0 : n - size; break;
    case SQL_FETCH_ABSOLUTE:
      // Positive offsets count from 1 and negative ones from the end: with 10 rows, -3 gives start
      // 7. Offset 0 means before the first row.
      if (offset > 0) start = offset - 1;
      else if (offset < 0) start = n + offset;
      else start = -1;
      // An offset reaching back beyond the first row still delivers the first rowset if it is no
      // larger than the rowset size. With 2 rows and offset -3, size 4 starts at 0, while size 2
      // returns no data.
      if (offset < 0 && start < 0) start = (-offset <= size) ? 0 : -1;
      break;
    case SQL_FETCH_RELATIVE:
      if (current < 0) start = offset > 0 ? offset - 1 : -1;
      else if (current >= n) start = offset < 0 ? n + offset : n;
      else start = current + offset;
      // Same kind of clamp for relative moves. From position 2 with size 4, offset -3 lands on row
      // 0, but -5 exceeds the rowset size and leaves the cursor before the start. From position 0
      // no backward move delivers rows.
      if (start < 0 && current >= 0 && offset < 0 && -offset <= size) start = current > 0 ? 0 : -1;
      break;
    default:
      stmt->Error("HY106", "Fetch type out of range");
      return SQL_ERROR;
  }
  // A move invalidates any partly read column, so the next SQLGetData starts at the beginning of
  // its value. This happens before the SQL_NO_DATA return as well.
  stmt->getDataColumn = 0;
  stmt->getDataOffset = 0;
  if (start < 0 || start >= n || n == 0) {
    // Records on which side the cursor left the result, so that a later NEXT or PRIOR enters again
    // from the correct end.
    stmt->position = start < 0 ? -1 : n;
    stmt->rowsetRows = 0;
    if (stmt->rowsFetched) *stmt->rowsFetched = 0;
    if (stmt->rowStatus)
      for (long long i = 0; i < size; ++i) stmt->rowStatus[i] = SQL_ROW_NOROW;
    return SQL_NO_DATA;
  }
  stmt->position = start;
  stmt->rowsetRows = static_cast<std::size_t>(std::min(size, n - start));
  if (stmt->rowsFetched) *stmt->rowsFetched = stmt->rowsetRows;
  SQLRETURN result = SQL_SUCCESS;
  std::size_t errors = 0;
  // Runs over the full array size, not just the delivered rows, so that status entries behind a
  // short last rowset are set to SQL_ROW_NOROW and do not keep values from an earlier fetch.
  for (std::size_t r = 0; r < static_cast<std::size_t>(size); ++r) {
    if (r >= stmt->rowsetRows) {
      if (stmt->rowStatus) stmt->rowStatus[r] = SQL_ROW_NOROW;
      continue;
    }
    LoadRow(stmt, start + static_cast<long long>(r));
    SQLUSMALLINT status = SQL_ROW_SUCCESS;
    // Bindings are indexed by column number and slot 0 is unused, hence the c - 1 for cells. The
    // second bound matters because a column may be bound that the result does not have.
    for (std::size_t c = 1; c < stmt->bindings.size() && c <= stmt->cells.size(); ++c) {
      const ColumnBinding& b = stmt->bindings[c];
      if (!b.target && !b.indicator) continue;
      char* target = BoundAddress(stmt, b.target, ElementSize(b), r);
      auto* indicator = reinterpret_cast<SQLLEN*>(BoundAddress(stmt, b.indicator, sizeof(SQLLEN), r));
      ConvertStatus cs;
      const ResultColumn& column = stmt->result.Column(c - 1);
      ConvertToC(stmt->cells[c - 1], column.type, b.cType, target, b.bufferLength, indicator, nullptr, cs);
      if (cs.rc == SQL_ERROR) {
        // The row in the message counts from 1 within the whole result, not the rowset: start 4
        // and r 1 is reported as row 6.
        stmt->Error(cs.state, cs.message + " (row " + std::to_string(start + static_cast<long long>(r) + 1) + ", column " +
                                  std::to_string(c) + ")");
        status = SQL_ROW_ERROR;
      } else if (cs.rc == SQL_SUCCESS_WITH_INFO) {
        stmt->Error(cs.state, cs.message);
        // A warning must not hide an error found earlier in the same row.
        if (status == SQL_ROW_SUCCESS) status = SQL_ROW_SUCCESS_WITH_INFO;
      }
    }
    if (status == SQL_ROW_ERROR) ++errors;
    if (status != SQL_ROW_SUCCESS) result = SQL_SUCCESS_WITH_INFO;
    if (stmt->rowStatus) stmt->rowStatus[r] = status;
  }
  // Only a rowset in which every delivered row failed is an error. If 2 of 3 fail, the call
  // returns SQL_SUCCESS_WITH_INFO and the row status array tells which. The cursor has moved in
  // both cases.
  if (errors > 0 && errors == stmt->rowsetRows) return SQL_ERROR;
  return result;
}

// Inserts one row per element of the bound arrays into the table behind the current result. Each
// row is converted, prepared and executed on its own, so a failing row does not stop the ones
// after it.
SQLRETURN BulkAdd(OdbcStatement* stmt) {
  if (!stmt->executed || !stmt->isQuery) {
    stmt->Error("HY010", "Function sequence error: no result set to add rows to");
    return SQL_ERROR;
  }
  const auto& columns = stmt->result.Columns();
  std::string table;
  for (const auto& c : columns) {
    // The target table is taken from the result's columns. A column without a table, such as an
    // expression, or one from a second table leaves no single place to insert into.
    if (c.tableName.empty() || (!table.empty() && c.tableName != table)) {
      stmt->Error("HY000", "Rows can be added only to a result of the columns of one table");
      return SQL_ERROR;
    }
    table = c.tableName;
  }
  if (table.empty()) {
    stmt->Error("HY000", "Rows can be added only to a result of the columns of one table");
    return SQL_ERROR;
  }
  CSqlEngine& engine = *stmt->conn->engine;
  auto quote = [](const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
      // Doubles embedded quotes, as SQL requires inside a quoted identifier: a"b becomes "a""b".
      if (ch == '"') out += '"';
      out += ch;
    }
    return out + "\"";
  };
  SQLRETURN result = SQL_SUCCESS;
  std::size_t added = 0;
  for (std::size_t r = 0; r < stmt->rowArraySize; ++r) {
    std::string names, marks;
    std::vector<CellValue> values;
    bool failed = false;
    for (std::size_t c = 1; c < stmt->bindings.size() && c <= columns.size(); ++c) {
      const ColumnBinding& b = stmt->bindings[c];
      if (!b.target && !b.indicator) continue;
      auto* indicator = reinterpret_cast<SQLLEN*>(BoundAddress(stmt, b.indicator, sizeof(SQLLEN), r));
      // Without an indicator the length has to be inferred: text is taken as null-terminated,
      // other types as filling the bound buffer length.
      SQLLEN ind = indicator ? *indicator : (b.cType == SQL_C_CHAR || b.cType == SQL_C_WCHAR ? SQL_NTS : b.bufferLength);
      // An ignored column is left out of the INSERT and gets its default, which differs from
      // sending NULL. As this is decided per row, the column list can change from row to row, and
      // the statement is built anew each time.
      if (ind == SQL_COLUMN_IGNORE) continue;
      char* target = BoundAddress(stmt, b.target, ElementSize(b), r);
      CellValue v;
      ConvertStatus cs;
      if (!ConvertFromC(b.cType, columns[c - 1].type, target, b.bufferLength, ind, v, cs)) {
        stmt->Error(cs.state, cs.message + " (column " + std::to_string(c) + ")");
        failed = true;
        break;
      }
      // The base name is preferred because a column's result name may be an alias the table does
      // not know. Names, markers and values grow together, so the n-th marker belongs to the n-th
      // value.
      names += (names.empty() ? "" : ", ") + quote(columns[c - 1].baseName.empty() ? columns[c - 1].name : columns[c - 1].baseName);
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(std::move(v));
    }
    std::string sql = names.empty() ? "INSERT INTO " + quote(table) + " DEFAULT VALUES"
                                    : "INSERT INTO " + quote(table) + " (" + names + ") VALUES (" + marks + ")";
    std::set<std::string> writes;
    EngineError err;
    sqlite3_stmt* insert = failed ? nullptr : engine.Prepare(sql, writes, err);
    if (!failed && !insert) {
      stmt->Error(err.state, err.message);
      failed = true;
    }
    if (!failed) {
      // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the bytes of
      // text and blobs.
      for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        const CellValue& v = values[static_cast<std::size_t>(i)];
        switch (v.kind) {
          case CellValue::Integer: sqlite3_bind_int64(insert, i + 1, v.integer); break;
          case CellValue::Real: sqlite3_bind_double(insert, i + 1, v.real); break;
          case CellValue::Text: sqlite3_bind_text(insert, i + 1, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
          case CellValue::Blob: sqlite3_bind_blob(insert, i + 1, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
          default: sqlite3_bind_null(insert, i + 1); break;
        }
      }
      if (sqlite3_step(insert) != SQLITE_DONE) {
        stmt->Error("HY000", sqlite3_errmsg(engine.Db()));
        failed = true;
      }
      sqlite3_finalize(insert);
    }
    if (!failed && !engine.AfterWrite(writes, true, err)) {
      stmt->Error(err.state, err.message);
      failed = true;
    }
    if (stmt->rowStatus) stmt->rowStatus[r] = failed ? SQL_ROW_ERROR : SQL_ROW_ADDED;
    // With a single row its failure is the failure of the call; with several it is only a warning,
    // unless the check after the loop finds that none was added.
    if (failed) result = stmt->rowArraySize > 1 ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
    else ++added;
  }
  if (stmt->rowArraySize > 1 && added == 0) result = SQL_ERROR;
  if (stmt->rowsFetched) *stmt->rowsFetched = added;
  return result;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (ColumnNumber == 0) {
    stmt->Error("07009", "Bookmark columns are not supported");
    return SQL_ERROR;
  }
  if (BufferLength < 0) {
    stmt->Error("HY090", "Invalid string or buffer length");
    return SQL_ERROR;
  }
  // Binding is allowed before a result exists, so the number is not compared with its columns;
  // FetchRowset skips extra ones. The reference below is taken after the resize, which may move
  // the elements.
  if (stmt->bindings.size() <= ColumnNumber) stmt->bindings.resize(ColumnNumber + 1u);
  ColumnBinding& b = stmt->bindings[ColumnNumber];
  b.cType = TargetType;
  // Only the addresses are kept, so the application's buffers must stay valid until they are
  // unbound. Binding null for both target and indicator makes fetches pass over the column.
  b.target = TargetValue;
  b.bufferLength = BufferLength;
  b.indicator = StrLen_or_Ind;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  return FetchRowset(stmt, SQL_FETCH_NEXT, 0);
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (FetchOrientation == SQL_FETCH_BOOKMARK) {
    stmt->Error("HYC00", "Bookmarks are not supported");
    return SQL_ERROR;
  }
  return FetchRowset(stmt, FetchOrientation, FetchOffset);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (!stmt->cursorOpen) {
    stmt->Error("24000", "Invalid cursor state: no result is open");
    return SQL_ERROR;
  }
  if (stmt->position < 0 || static_cast<std::size_t>(stmt->position) >= stmt->result.RowCount()) {
    stmt->Error("24000", "Invalid cursor state: the cursor is not on a row");
    return SQL_ERROR;
  }
  if (ColumnNumber < 1 || ColumnNumber > stmt->result.ColumnCount()) {
    stmt->Error("07009", "Invalid descriptor index " + std::to_string(ColumnNumber));
    return SQL_ERROR;
  }
  if (BufferLength < 0) {
    stmt->Error("HY090", "Invalid string or buffer length");
    return SQL_ERROR;
  }
  // getDataOffset: bytes already returned; SIZE_MAX once everything was returned.
  if (stmt->getDataColumn != ColumnNumber) {
    // Changing the column restarts reading, so returning to an earlier column delivers its value
    // from the first byte again.
    stmt->getDataColumn = ColumnNumber;
    stmt->getDataOffset = 0;
  } else if (stmt->getDataOffset == static_cast<std::size_t>(-1)) {
    return SQL_NO_DATA;
  }
  // After a rowset of several rows the cache holds the last one, while SQLGetData reads the first,
  // at stmt->position, so the row may have to be loaded again.
  LoadRow(stmt, stmt->position);
  ConvertStatus cs;
  // Works on a copy, so a failed conversion leaves the stored offset unchanged.
  std::size_t offset = stmt->getDataOffset;
  ConvertToC(stmt->cells[ColumnNumber - 1], stmt->result.Column(ColumnNumber - 1).type, TargetType, TargetValue, BufferLength,
             StrLen_or_Ind, &offset, cs);
  if (cs.rc == SQL_ERROR) {
    stmt->Error(cs.state, cs.message);
    return SQL_ERROR;
  }
  // State 01004 means the data was cut and more remains. Other warnings come with a complete value
  // and must not cause another piece to be expected.
  bool more = cs.rc == SQL_SUCCESS_WITH_INFO && std::strcmp(cs.state, "01004") == 0;
  // Character and binary data come in pieces and end with SQL_NO_DATA; a
  // fixed-size value can be read again.
  SQLSMALLINT cType = TargetType == SQL_C_DEFAULT ? DefaultCType(stmt->result.Column(ColumnNumber - 1).type) : TargetType;
  bool piecewise = cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
  // For a text too long for the buffer, each truncated call stores the new offset, the call that
  // delivers the rest stores the end marker, and the one after that returns SQL_NO_DATA. For
  // fixed-size types the column is reset to 0, which no valid column number equals, so the next
  // call starts afresh.
  if (piecewise) stmt->getDataOffset = more ? offset : static_cast<std::size_t>(-1);
  else stmt->getDataColumn = 0;
  if (cs.rc == SQL_SUCCESS_WITH_INFO) stmt->Error(cs.state, cs.message);
  return cs.rc;
}

SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT StatementHandle, SQLSMALLINT Operation) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (Operation != SQL_ADD) {
    stmt->Error("HYC00", "Only SQL_ADD is supported by SQLBulkOperations");
    return SQL_ERROR;
  }
  return BulkAdd(stmt);
}

}  // extern "C"
