// Preparing and executing statements, describing their results, statement
// attributes and parameters.
#include <cstring>

#include "odbc-driver/OdbcHandles.h"
#include "odbc-driver/SqlEscapes.h"

using namespace tavrin;

namespace {

// ODBC 2 applications know the date and time types under older codes, so the codes are mapped back
// for them. Other types, and connections without an environment, get the code unchanged.
short ReportedType(const OdbcStatement* stmt, short sqlType) {
  if (stmt->conn->env && stmt->conn->env->odbcVersion == SQL_OV_ODBC2) {
    if (sqlType == SQL_TYPE_DATE) return SQL_DATE;
    if (sqlType == SQL_TYPE_TIME) return SQL_TIME;
    if (sqlType == SQL_TYPE_TIMESTAMP) return SQL_TIMESTAMP;
  }
  return sqlType;
}

// Picks the column list that fits the statement's state: the result's own columns once it has run
// or a cursor is open, otherwise those described at prepare time. The returned reference points
// into the statement, so it must not be held across a call that prepares or closes it.
const std::vector<ResultColumn>& ColumnsOf(OdbcStatement* stmt) {
  return stmt->cursorOpen || stmt->executed ? stmt->result.Columns() : stmt->preparedColumns;
}

// SQL_SUCCESS, SQL_SUCCESS_WITH_INFO when reading a table gave warnings
// (01000, in the diagnostics), or SQL_ERROR.
SQLRETURN Prepare(OdbcStatement* stmt, const std::string& sql) {
  // The old statement goes first, so a failure further down leaves nothing prepared and a later
  // Execute reports HY010 instead of running the previous SQL.
  Unprepare(stmt);
  if (!FlushDeferred(stmt->conn, stmt->diag)) return SQL_ERROR;
  // The application's own text is kept, not the translated one, because Execute passes it through
  // here again when a table has to be read anew.
  stmt->sql = sql;
  std::string engineSql, escapeError;
  if (!TranslateOdbcSql(sql, engineSql, escapeError)) {
    stmt->Error("42000", "Syntax error in the SQL statement: " + escapeError);
    return SQL_ERROR;
  }
  EngineError err;
  stmt->prepared = stmt->conn->engine->Prepare(engineSql, stmt->writes, err);
  // Warnings are collected before the result is checked, so they reach the diagnostics even when
  // preparing failed; the error record then follows them.
  std::vector<std::string> warnings = stmt->conn->engine->TakeWarnings();
  for (const auto& w : warnings) stmt->Error("01000", w);
  if (!stmt->prepared) {
    stmt->Error(err.state, err.message, err.native);
    return SQL_ERROR;
  }
  // SQLite reports zero columns for statements that return no data, such as INSERT or CREATE
  // TABLE. Execute chooses between fetching rows and just stepping on the strength of this flag.
  stmt->isQuery = sqlite3_column_count(stmt->prepared) > 0;
  // Lets an application ask for column names and types between SQLPrepare and SQLExecute.
  stmt->preparedColumns = DescribeStatement(stmt->prepared);
  return warnings.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

// Binds the application's parameters to the prepared statement.
bool BindParameters(OdbcStatement* stmt) {
  sqlite3_stmt* s = stmt->prepared;
  // SQLite refuses new bindings on a statement that has been stepped and not reset. Resetting
  // keeps the old values, hence the separate clear.
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  int count = sqlite3_bind_parameter_count(s);
  for (int i = 1; i <= count; ++i) {
    // Slot 0 is unused, so parameter i needs a vector of at least i + 1 entries. The flag catches
    // gaps: binding only parameter 2 also creates slot 1, but leaves it unbound.
    if (static_cast<std::size_t>(i) >= stmt->parameters.size() || !stmt->parameters[static_cast<std::size_t>(i)].bound) {
      stmt->Error("07002", "COUNT field incorrect: parameter " + std::to_string(i) + " is not bound");
      return false;
    }
    const ParameterBinding& p = stmt->parameters[static_cast<std::size_t>(i)];
    // Without an indicator, character data is taken as NUL-terminated and other types as filling
    // the given buffer length.
    SQLLEN indicator = p.indicator ? *p.indicator : (p.cType == SQL_C_CHAR || p.cType == SQL_C_WCHAR ? SQL_NTS : p.bufferLength);
    // ODBC encodes a length for data supplied later as -100 minus that length, so every value at
    // or below the offset means data at execution, as does the plain constant.
    if (indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
      stmt->Error("HYC00", "Parameters supplied at execution time are not supported");
      return false;
    }
    SqlTypeInfo type;
    type.sqlType = p.sqlType;
    switch (p.sqlType) {
      // ParseDeclaredType returns a whole new type description, so the exact integer type the
      // application named is put back afterwards.
      case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIGINT: type = ParseDeclaredType("INTEGER"); type.sqlType = p.sqlType; break;
      case SQL_DOUBLE: case SQL_FLOAT: case SQL_REAL: type = ParseDeclaredType("DOUBLE"); break;
      case SQL_NUMERIC: case SQL_DECIMAL: type = ParseDeclaredType("NUMERIC"); break;
      case SQL_TYPE_DATE: case SQL_DATE: type = ParseDeclaredType("DATE"); break;
      case SQL_TYPE_TIME: case SQL_TIME: type = ParseDeclaredType("TIME"); break;
      case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: type = ParseDeclaredType("TIMESTAMP"); break;
      case SQL_BIT: type = ParseDeclaredType("BIT"); break;
      case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: type = ParseDeclaredType("LONGVARBINARY"); break;
      // Types not listed above are converted as text.
      default: type = ParseDeclaredType("VARCHAR"); break;
    }
    CellValue v;
    ConvertStatus status;
    if (!ConvertFromC(p.cType, type, p.value, p.bufferLength, indicator, v, status)) {
      stmt->Error(status.state, status.message);
      return false;
    }
    int rc;
    switch (v.kind) {
      case CellValue::Integer: rc = sqlite3_bind_int64(s, i, v.integer); break;
      case CellValue::Real: rc = sqlite3_bind_double(s, i, v.real); break;
      // The value lives only for this pass of the loop, so SQLITE_TRANSIENT is needed to make
      // SQLite take its own copy before the bytes go away.
      case CellValue::Text: rc = sqlite3_bind_text(s, i, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
      case CellValue::Blob: rc = sqlite3_bind_blob(s, i, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
      // Value kinds other than the four above are bound as NULL.
      default: rc = sqlite3_bind_null(s, i); break;
    }
    if (rc != SQLITE_OK) {
      stmt->Error("HY000", sqlite3_errmsg(stmt->conn->engine->Db()));
      return false;
    }
  }
  return true;
}

// Runs the prepared statement with the current parameters. A query has its rows gathered into the
// result and a cursor opened over them; other statements are stepped to the end, after which the
// engine is told which tables were written. Records are added without clearing earlier ones, so
// warnings from a preceding Prepare survive.
SQLRETURN Execute(OdbcStatement* stmt) {
  if (!stmt->prepared) {
    stmt->Error("HY010", "Function sequence error: no statement is prepared");
    return SQL_ERROR;
  }
  // Deferred writes are flushed before the old cursor is closed, so when the flush fails the
  // previous rows and their position are left as they were.
  if (!FlushDeferred(stmt->conn, stmt->diag)) return SQL_ERROR;
  CloseCursor(stmt);
  stmt->executed = false;
  CSqlEngine& engine = *stmt->conn->engine;
  // Runs at most twice. If the first pass fails with "no such table: orders", the statement is
  // prepared again and the second pass binds and runs the new one; the same error on the second
  // pass is reported as HY000.
  for (int attempt = 0;; ++attempt) {
    if (!BindParameters(stmt)) return SQL_ERROR;
    std::string error;
    bool ok;
    if (stmt->isQuery) {
      ok = stmt->result.Run(stmt->prepared, error);
    } else {
      int rc;
      // Rows that a statement without result columns might yield are discarded; only the final
      // code matters.
      while ((rc = sqlite3_step(stmt->prepared)) == SQLITE_ROW) {
      }
      ok = rc == SQLITE_DONE;
      // The message is fetched before the reset, since later SQLite calls on the connection may
      // replace it.
      if (!ok) error = sqlite3_errmsg(engine.Db());
      sqlite3_reset(stmt->prepared);
    }
    if (ok) break;
    // A table given up by a rollback is read again from its file.
    if (attempt == 0 && error.rfind("no such table", 0) == 0) {
      std::string sql = stmt->sql;
      auto parameters = stmt->parameters;
      // This finalizes the old SQLite statement and recomputes the query flag and the set of
      // written tables, so nothing taken from the old statement may be used after it. Prepare has
      // already recorded the reason when it fails.
      if (!SQL_SUCCEEDED(Prepare(stmt, sql))) return SQL_ERROR;
      stmt->parameters = parameters;
      continue;
    }
    // SQLite's constraint messages contain this word, as in "UNIQUE constraint failed", and map to
    // the integrity violation state. Other failures get the general one.
    std::string state = error.find("constraint") != std::string::npos ? "23000" : "HY000";
    stmt->Error(state, error);
    return SQL_ERROR;
  }
  stmt->executed = true;
  if (stmt->isQuery) {
    // Zero means no limit. The cut comes before the count is taken, so a limit of 10 on 25 rows
    // gives a row count of 10.
    if (stmt->maxRows > 0) stmt->result.Truncate(stmt->maxRows);
    stmt->cursorOpen = true;
    stmt->rowCount = static_cast<SQLLEN>(stmt->result.RowCount());
    return SQL_SUCCESS;
  }
  stmt->rowCount = sqlite3_changes(engine.Db());
  EngineError err;
  // The statement has already run in SQLite at this point, so a failure here is reported although
  // the executed flag and the row count are set.
  if (!engine.AfterWrite(stmt->writes, false, err)) {
    stmt->Error(err.state, err.message);
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

// Guards the 1-based column number before callers index with column - 1. An open cursor is enough
// without a prepared statement, because catalog results have none. With two columns, 0 and 3 both
// give 07009.
SQLRETURN CheckColumn(OdbcStatement* stmt, SQLUSMALLINT column) {
  const auto& columns = ColumnsOf(stmt);
  if (!stmt->prepared && !stmt->cursorOpen) {
    stmt->Error("HY010", "Function sequence error: no statement is prepared");
    return SQL_ERROR;
  }
  if (column < 1 || column > columns.size()) {
    stmt->Error("07009", "Invalid descriptor index " + std::to_string(column));
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

}  // namespace

namespace tavrin {
// Used by the catalog functions, which build their results themselves.
void OpenDriverResult(OdbcStatement* stmt) {
  stmt->executed = true;
  stmt->cursorOpen = true;
  stmt->isQuery = true;
  stmt->rowCount = static_cast<SQLLEN>(stmt->result.RowCount());
}
}  // namespace tavrin

extern "C" {

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  return Prepare(stmt, InText(StatementText, TextLength));
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  return Execute(stmt);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  SQLRETURN prepared = Prepare(stmt, InText(StatementText, TextLength));
  // Prepare may succeed with warnings, which must not stop the execution.
  if (!SQL_SUCCEEDED(prepared)) return SQL_ERROR;
  SQLRETURN rc = Execute(stmt);
  // A clean execution returns the outcome of the prepare step, so warnings about reading a table
  // still surface as SQL_SUCCESS_WITH_INFO. Any other outcome of the execution takes precedence.
  return rc == SQL_SUCCESS ? prepared : rc;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  // Zero tells the application that the statement returns no rows to fetch, and is also the answer
  // when nothing is prepared.
  if (ColumnCount) *ColumnCount = static_cast<SQLSMALLINT>(ColumnsOf(stmt).size());
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName,
                                 SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                 SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (CheckColumn(stmt, ColumnNumber) != SQL_SUCCESS) return SQL_ERROR;
  const ResultColumn& c = ColumnsOf(stmt)[ColumnNumber - 1];
  // The numeric outputs are written before the name is copied, so they are valid even when the
  // name is truncated. Each output pointer may be null.
  if (DataType) *DataType = ReportedType(stmt, c.type.sqlType);
  if (ColumnSize) *ColumnSize = static_cast<SQLULEN>(c.type.columnSize);
  if (DecimalDigits) *DecimalDigits = c.type.decimals;
  if (Nullable) *Nullable = SQL_NULLABLE;
  return CopyOut(c.name, ColumnName, BufferLength, NameLength, &stmt->diag, stmt->conn->MessagePrefix());
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLUSMALLINT FieldIdentifier,
                                  SQLPOINTER CharacterAttribute, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
                                  SQLLEN* NumericAttribute) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  // The column count does not depend on a column, so it is answered before the column number is
  // checked; applications commonly pass 0 here.
  if (FieldIdentifier == SQL_DESC_COUNT || FieldIdentifier == SQL_COLUMN_COUNT) {
    if (NumericAttribute) *NumericAttribute = static_cast<SQLLEN>(ColumnsOf(stmt).size());
    return SQL_SUCCESS;
  }
  if (CheckColumn(stmt, ColumnNumber) != SQL_SUCCESS) return SQL_ERROR;
  const ResultColumn& c = ColumnsOf(stmt)[ColumnNumber - 1];
  // Text fields go to the character buffer and numeric ones to the numeric pointer; each call
  // fills only one of the two and leaves the other untouched.
  auto text = [&](const std::string& s) {
    return CopyOut(s, static_cast<SQLCHAR*>(CharacterAttribute), BufferLength, StringLength, &stmt->diag,
                   stmt->conn->MessagePrefix());
  };
  auto number = [&](SQLLEN v) {
    if (NumericAttribute) *NumericAttribute = v;
    return SQL_SUCCESS;
  };
  short type = ReportedType(stmt, c.type.sqlType);
  switch (FieldIdentifier) {
    case SQL_DESC_NAME:
    case SQL_COLUMN_NAME:
    case SQL_DESC_LABEL: return text(c.name);
    case SQL_DESC_BASE_COLUMN_NAME: return text(c.baseName);
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_TABLE_NAME: return text(c.tableName);
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_SCHEMA_NAME: return text("");
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME: return text(SqlTypeName(c.type.sqlType));
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
      return text(c.type.family == TypeFamily::Text || c.type.family == TypeFamily::LongText ? "'" : "");
    case SQL_DESC_CONCISE_TYPE: return number(type);
    // The verbose type: under ODBC 3 dates, times and timestamps all report SQL_DATETIME, and only
    // the concise type tells them apart. Under ODBC 2 both fields give the old code.
    case SQL_DESC_TYPE:
      return number(c.type.family == TypeFamily::Date || c.type.family == TypeFamily::Time || c.type.family == TypeFamily::Timestamp
                        ? (stmt->conn->env->odbcVersion == SQL_OV_ODBC2 ? type : SQL_DATETIME)
                        : type);
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_PRECISION:
    case SQL_DESC_PRECISION:
      // For timestamps the two precision fields report zero fractional digits, while the length
      // field still gives the column size in characters.
      if (FieldIdentifier != SQL_DESC_LENGTH && c.type.family == TypeFamily::Timestamp) return number(0);
      return number(static_cast<SQLLEN>(c.type.columnSize));
    case SQL_COLUMN_LENGTH:
    case SQL_DESC_OCTET_LENGTH: return number(static_cast<SQLLEN>(c.type.OctetLength()));
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE: return number(c.type.decimals);
    case SQL_DESC_DISPLAY_SIZE: return number(static_cast<SQLLEN>(c.type.DisplaySize()));
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE: return number(SQL_NULLABLE);
    case SQL_DESC_UNSIGNED: return number(c.type.isSigned ? SQL_FALSE : SQL_TRUE);
    case SQL_DESC_FIXED_PREC_SCALE: return number(SQL_FALSE);
    case SQL_DESC_AUTO_UNIQUE_VALUE: return number(SQL_FALSE);
    case SQL_DESC_CASE_SENSITIVE: return number(c.type.family == TypeFamily::Text || c.type.family == TypeFamily::LongText);
    case SQL_DESC_SEARCHABLE:
      return number(c.type.family == TypeFamily::LongText || c.type.family == TypeFamily::Binary ? SQL_PRED_CHAR : SQL_PRED_SEARCHABLE);
    case SQL_DESC_UPDATABLE: return number(SQL_ATTR_READWRITE_UNKNOWN);
    case SQL_DESC_NUM_PREC_RADIX:
      // The radix tells how to read the precision: decimal digits for integer and numeric columns,
      // bits for floating point, and 0 where it has no meaning.
      return number(c.type.family == TypeFamily::Integer || c.type.family == TypeFamily::Numeric ? 10
                    : c.type.family == TypeFamily::Real                                        ? 2
                                                                                               : 0);
    case SQL_DESC_UNNAMED: return number(c.name.empty() ? SQL_UNNAMED : SQL_NAMED);
    default:
      stmt->Error("HY091", "Invalid descriptor field identifier " + std::to_string(FieldIdentifier));
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  // -1 means the count is not known, as before the first execution.
  if (RowCount) *RowCount = stmt->executed ? stmt->rowCount : -1;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber, SQLSMALLINT InputOutputType,
                                   SQLSMALLINT ValueType, SQLSMALLINT ParameterType, SQLULEN ColumnSize,
                                   SQLSMALLINT DecimalDigits, SQLPOINTER ParameterValuePtr, SQLLEN BufferLength,
                                   SQLLEN* StrLen_or_IndPtr) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (ParameterNumber < 1) {
    stmt->Error("07009", "Invalid descriptor index");
    return SQL_ERROR;
  }
  if (InputOutputType != SQL_PARAM_INPUT) {
    stmt->Error("HYC00", "Only input parameters are supported");
    return SQL_ERROR;
  }
  // Parameters may be bound in any order. Binding number 3 first grows the vector to four entries;
  // slots 1 and 2 stay unbound until their own calls, and executing before that gives 07002 if the
  // statement uses them.
  if (stmt->parameters.size() <= ParameterNumber) stmt->parameters.resize(ParameterNumber + 1u);
  ParameterBinding& p = stmt->parameters[ParameterNumber];
  p.ioType = InputOutputType;
  p.cType = ValueType;
  p.sqlType = ParameterType;
  p.columnSize = ColumnSize;
  p.decimals = DecimalDigits;
  // Only the addresses are stored, so the application can change the values between executions
  // without binding again.
  p.value = ParameterValuePtr;
  p.bufferLength = BufferLength;
  p.indicator = StrLen_or_IndPtr;
  p.bound = true;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT StatementHandle, SQLSMALLINT* ParameterCountPtr) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (ParameterCountPtr) *ParameterCountPtr = stmt->prepared ? static_cast<SQLSMALLINT>(sqlite3_bind_parameter_count(stmt->prepared)) : 0;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber, SQLSMALLINT* DataTypePtr,
                                   SQLULEN* ParameterSizePtr, SQLSMALLINT* DecimalDigitsPtr, SQLSMALLINT* NullablePtr) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  if (!stmt->prepared || ParameterNumber < 1 || ParameterNumber > sqlite3_bind_parameter_count(stmt->prepared)) {
    stmt->Error("07009", "Invalid descriptor index");
    return SQL_ERROR;
  }
  // Every parameter gets the same description, a nullable VARCHAR of 255, whatever column it is
  // compared with or stored in.
  if (DataTypePtr) *DataTypePtr = SQL_VARCHAR;
  if (ParameterSizePtr) *ParameterSizePtr = 255;
  if (DecimalDigitsPtr) *DecimalDigitsPtr = 0;
  if (NullablePtr) *NullablePtr = SQL_NULLABLE;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  // ODBC passes integer attributes inside the pointer argument itself, so the value is converted,
  // not dereferenced. Attributes that really are addresses use the argument as a pointer below.
  auto number = static_cast<SQLULEN>(reinterpret_cast<SQLLEN>(Value));
  switch (Attribute) {
    case SQL_ATTR_CURSOR_TYPE:
      if (number == SQL_CURSOR_FORWARD_ONLY || number == SQL_CURSOR_STATIC) {
        stmt->cursorType = number;
        return SQL_SUCCESS;
      }
      // Keyset and dynamic cursors are replaced by a static one. 01S02 tells the application that
      // its request was changed, and the call still counts as successful.
      stmt->cursorType = SQL_CURSOR_STATIC;
      stmt->Error("01S02", "Option value changed: the cursor is static");
      return SQL_SUCCESS_WITH_INFO;
    case SQL_ATTR_CONCURRENCY:
      if (number == SQL_CONCUR_READ_ONLY || number == SQL_CONCUR_LOCK) {
        stmt->concurrency = number;
        return SQL_SUCCESS;
      }
      stmt->concurrency = SQL_CONCUR_LOCK;
      stmt->Error("01S02", "Option value changed: lock concurrency is used");
      return SQL_SUCCESS_WITH_INFO;
    case SQL_ATTR_CURSOR_SCROLLABLE:
      stmt->cursorScrollable = number;
      // Scrolling needs a static cursor, so asking for it switches the type as well.
      if (number == SQL_SCROLLABLE) stmt->cursorType = SQL_CURSOR_STATIC;
      return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_SENSITIVITY:
      if (number == SQL_SENSITIVE) {
        // The stored sensitivity is left alone, so reading the attribute back shows what is really
        // in effect.
        stmt->Error("01S02", "Option value changed: the cursor is insensitive");
        return SQL_SUCCESS_WITH_INFO;
      }
      stmt->cursorSensitivity = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_ARRAY_SIZE:
    // The ODBC 2 and ODBC 3 rowset sizes share one field, so setting either changes both.
    case SQL_ROWSET_SIZE:
      if (number == 0) {
        stmt->Error("HY024", "Invalid attribute value");
        return SQL_ERROR;
      }
      stmt->rowArraySize = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE: stmt->bindType = number; return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR: stmt->bindOffset = static_cast<SQLULEN*>(Value); return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR: stmt->rowsFetched = static_cast<SQLULEN*>(Value); return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR: stmt->rowStatus = static_cast<SQLUSMALLINT*>(Value); return SQL_SUCCESS;
    case SQL_ATTR_MAX_ROWS: stmt->maxRows = number; return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT: stmt->queryTimeout = number; return SQL_SUCCESS;
    case SQL_ATTR_MAX_LENGTH: stmt->maxLength = number; return SQL_SUCCESS;
    case SQL_ATTR_NOSCAN: stmt->noScan = number; return SQL_SUCCESS;
    case SQL_ATTR_RETRIEVE_DATA: stmt->retrieveData = number; return SQL_SUCCESS;
    case SQL_ATTR_KEYSET_SIZE: stmt->keysetSize = number; return SQL_SUCCESS;
    case SQL_ATTR_SIMULATE_CURSOR: return SQL_SUCCESS;
    case SQL_ATTR_PARAMSET_SIZE:
      // BindParameters handles one set of values per execution, so a size of 1 is the only one
      // accepted.
      if (number != 1) {
        stmt->Error("HYC00", "Arrays of parameters are not supported");
        return SQL_ERROR;
      }
      return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR: stmt->paramsProcessed = static_cast<SQLULEN*>(Value); return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR: stmt->paramStatus = static_cast<SQLUSMALLINT*>(Value); return SQL_SUCCESS;
    // Accepted without being stored, so applications that set them routinely do not fail.
    case SQL_ATTR_PARAM_BIND_TYPE:
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
    case SQL_ATTR_METADATA_ID:
    case SQL_ATTR_ENABLE_AUTO_IPD:
      return SQL_SUCCESS;
    case SQL_ATTR_ASYNC_ENABLE:
      if (number == SQL_ASYNC_ENABLE_OFF) return SQL_SUCCESS;
      stmt->Error("HYC00", "Asynchronous execution is not supported");
      return SQL_ERROR;
    case SQL_ATTR_USE_BOOKMARKS:
      if (number == SQL_UB_OFF) return SQL_SUCCESS;
      stmt->Error("HYC00", "Bookmarks are not supported");
      return SQL_ERROR;
    default:
      stmt->Error("HY092", "Invalid attribute/option identifier " + std::to_string(Attribute));
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER,
                                 SQLINTEGER* StringLength) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  // The full width of an SQLULEN is written whatever the attribute, so the application's variable
  // must be that large. Copying bytes also avoids relying on its alignment.
  auto put = [&](SQLULEN v) {
    if (Value) std::memcpy(Value, &v, sizeof v);
    if (StringLength) *StringLength = sizeof v;
    return SQL_SUCCESS;
  };
  auto putPtr = [&](void* p) {
    if (Value) std::memcpy(Value, &p, sizeof p);
    if (StringLength) *StringLength = sizeof p;
    return SQL_SUCCESS;
  };
  switch (Attribute) {
    case SQL_ATTR_CURSOR_TYPE: return put(stmt->cursorType);
    case SQL_ATTR_CONCURRENCY: return put(stmt->concurrency);
    // Derived from the cursor type, so a static cursor reports itself scrollable whether it was
    // chosen by type or by scrollability.
    case SQL_ATTR_CURSOR_SCROLLABLE: return put(stmt->cursorType == SQL_CURSOR_STATIC ? SQL_SCROLLABLE : SQL_NONSCROLLABLE);
    case SQL_ATTR_CURSOR_SENSITIVITY: return put(stmt->cursorSensitivity);
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE: return put(stmt->rowArraySize);
    case SQL_ATTR_ROW_BIND_TYPE: return put(stmt->bindType);
    case SQL_ATTR_ROW_BIND_OFFSET_PTR: return putPtr(stmt->bindOffset);
    case SQL_ATTR_ROWS_FETCHED_PTR: return putPtr(stmt->rowsFetched);
    case SQL_ATTR_ROW_STATUS_PTR: return putPtr(stmt->rowStatus);
    case SQL_ATTR_MAX_ROWS: return put(stmt->maxRows);
    case SQL_ATTR_QUERY_TIMEOUT: return put(stmt->queryTimeout);
    case SQL_ATTR_MAX_LENGTH: return put(stmt->maxLength);
    case SQL_ATTR_NOSCAN: return put(stmt->noScan);
    case SQL_ATTR_RETRIEVE_DATA: return put(stmt->retrieveData);
    case SQL_ATTR_KEYSET_SIZE: return put(stmt->keysetSize);
    case SQL_ATTR_SIMULATE_CURSOR: return put(SQL_SC_UNIQUE);
    case SQL_ATTR_PARAMSET_SIZE: return put(1);
    case SQL_ATTR_PARAMS_PROCESSED_PTR: return putPtr(stmt->paramsProcessed);
    case SQL_ATTR_PARAM_STATUS_PTR: return putPtr(stmt->paramStatus);
    case SQL_ATTR_ASYNC_ENABLE: return put(SQL_ASYNC_ENABLE_OFF);
    case SQL_ATTR_USE_BOOKMARKS: return put(SQL_UB_OFF);
    case SQL_ATTR_METADATA_ID: return put(SQL_FALSE);
    case SQL_ATTR_ENABLE_AUTO_IPD: return put(SQL_FALSE);
    case SQL_ATTR_ROW_NUMBER:
      // Positions are 0-based inside and 1-based for ODBC: position 0 gives row 1. Before the
      // first row, past the last one or without a cursor the answer is 0.
      return put(stmt->cursorOpen && stmt->position >= 0 && static_cast<std::size_t>(stmt->position) < stmt->result.RowCount()
                     ? static_cast<SQLULEN>(stmt->position + 1)
                     : 0);
    default:
      stmt->Error("HY092", "Invalid attribute/option identifier " + std::to_string(Attribute));
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  switch (Option) {
    case SQL_CLOSE:
      // Succeeds even when no cursor is open, unlike SQLCloseCursor. The prepared statement and
      // the bindings stay, so the statement can be executed again.
      CloseCursor(stmt);
      return FlushDeferred(stmt->conn, stmt->diag) ? SQL_SUCCESS : SQL_ERROR;
    case SQL_UNBIND:
      stmt->bindings.clear();
      return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
      stmt->parameters.clear();
      return SQL_SUCCESS;
    case SQL_DROP:
      // The handle must not be used after this, so nothing on the statement is touched once the
      // call returns.
      return SQLFreeHandle(SQL_HANDLE_STMT, StatementHandle);
    default:
      stmt->Error("HY092", "Invalid attribute/option identifier");
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  // ODBC requires an error here when no cursor is open; applications that do not know the state
  // use SQLFreeStmt with SQL_CLOSE.
  if (!stmt->cursorOpen) {
    stmt->Error("24000", "Invalid cursor state: no cursor is open");
    return SQL_ERROR;
  }
  CloseCursor(stmt);
  // The cursor is already closed when the flush runs, so an error here does not mean it is still
  // open.
  return FlushDeferred(stmt->conn, stmt->diag) ? SQL_SUCCESS : SQL_ERROR;
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
  // Execution finishes within the call that started it, so there is no pending work to stop; a
  // valid handle just has its diagnostics cleared.
  return CheckedStatement(StatementHandle) ? SQL_SUCCESS : SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT StatementHandle) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  // A statement has at most one result, so there is never a next one; the current cursor is left
  // open.
  return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength,
                                   SQLSMALLINT* NameLengthPtr) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  char name[64];
  // The handle's address makes the name distinct among live statements, and it stays the same for
  // the life of the handle.
  std::snprintf(name, sizeof name, "SQL_CUR%p", static_cast<void*>(stmt));
  return CopyOut(name, CursorName, BufferLength, NameLengthPtr, &stmt->diag, stmt->conn->MessagePrefix());
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT) {
  // The given name is not kept; SQLGetCursorName goes on returning the generated one.
  return CheckedStatement(StatementHandle) ? SQL_SUCCESS : SQL_INVALID_HANDLE;
}

}  // extern "C"
