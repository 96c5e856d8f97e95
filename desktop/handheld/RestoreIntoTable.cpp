#include "desktop/handheld/RestoreIntoTable.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "desktop/db/ErrorReports.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcDiagnostics.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/handheld/FieldCodes.h"
#include "desktop/handheld/PdbTableFile.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

SQLCHAR* Sql(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

// A name of the table or of one of its columns, quoted by the rule of
// QuotedTableName.
std::string QuotedName(const COdbcConnection& connection, const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return {};
  return NameQuotingOf(connection).Quote(name);
}

std::string DriverReport(SQLSMALLINT handleType, SQLHANDLE handle) {
  return "ODBC Reports : \n\n" + FormatClassifiedReport(ReadFirstDiagRecord(handleType, handle));
}

constexpr const char* kUnchanged = "Nothing was restored; the table is as it was.";

// A statement handle freed with its scope.
class CStatement {
 public:
  explicit CStatement(SQLHDBC connection) {
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_))) handle_ = SQL_NULL_HSTMT;
  }
  ~CStatement() {
    if (handle_ != SQL_NULL_HSTMT) {
      SQLFreeStmt(handle_, SQL_CLOSE);
      SQLFreeHandle(SQL_HANDLE_STMT, handle_);
    }
  }
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;
  SQLHSTMT Get() const { return handle_; }
  bool Valid() const { return handle_ != SQL_NULL_HSTMT; }

 private:
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// Autocommit off for the scope; without a commit the work is rolled back.
// Autocommit is switched on again in every case.
class CTransaction {
 public:
  explicit CTransaction(SQLHDBC connection) : connection_(connection) {
    began_ = Succeeded(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER));
  }
  ~CTransaction() {
    if (began_ && !ended_) SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
    if (began_) {
      SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                        SQL_IS_UINTEGER);
    }
  }
  CTransaction(const CTransaction&) = delete;
  CTransaction& operator=(const CTransaction&) = delete;

  bool Began() const { return began_; }
  bool Commit() {
    ended_ = true;
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT));
  }
  bool Rollback() {
    ended_ = true;
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK));
  }

 private:
  SQLHDBC connection_;
  bool began_ = false;
  bool ended_ = false;
};

// The buffer of one backup field, bound to its table column.
struct BoundField {
  uint16_t code = 0;
  SQLSMALLINT cType = 0;  // 0: not bound, the column receives no value
  std::vector<char> buffer;
  SQLLEN indicator = SQL_NULL_DATA;
};

constexpr size_t kTextBuffer = 65535;

BoundField BindingFor(uint16_t code, int16_t size) {
  BoundField field;
  field.code = code;
  switch (code) {
    case kFieldText: field.cType = SQL_C_CHAR; field.buffer.resize(kTextBuffer); break;
    case kFieldNumericText:
      field.cType = SQL_C_CHAR;
      field.buffer.resize(static_cast<size_t>(std::max<int16_t>(size, 0)) + 50);
      break;
    case kFieldDouble: field.cType = SQL_C_DOUBLE; field.buffer.resize(8); break;
    case kFieldSingle: field.cType = SQL_C_FLOAT; field.buffer.resize(4); break;
    case kFieldInt32: field.cType = SQL_C_SLONG; field.buffer.resize(4); break;
    case kFieldUInt32: field.cType = SQL_C_ULONG; field.buffer.resize(4); break;
    case kFieldInt16: field.cType = SQL_C_SSHORT; field.buffer.resize(2); break;
    case kFieldUInt16: field.cType = SQL_C_USHORT; field.buffer.resize(2); break;
    case kFieldTimestamp: field.cType = SQL_C_TYPE_TIMESTAMP; field.buffer.resize(sizeof(SQL_TIMESTAMP_STRUCT)); break;
    case kFieldTime: field.cType = SQL_C_TYPE_TIME; field.buffer.resize(sizeof(SQL_TIME_STRUCT)); break;
    case kFieldDate: field.cType = SQL_C_TYPE_DATE; field.buffer.resize(sizeof(SQL_DATE_STRUCT)); break;
    case kFieldInt8: field.cType = SQL_C_STINYINT; field.buffer.resize(2); break;
    case kFieldBit: field.cType = SQL_C_BIT; field.buffer.resize(2); break;
    case kFieldTinyInt: field.cType = SQL_C_TINYINT; field.buffer.resize(2); break;
    default: break;
  }
  return field;
}

// The text cut to fit the buffer with its zero byte, never inside a
// character.
void PutText(BoundField& field, const std::string& text) {
  if (text.empty()) {
    field.indicator = SQL_NULL_DATA;
    return;
  }
  size_t length = std::min(text.size(), field.buffer.size() - 1);
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(field.buffer.data(), text.data(), length);
  field.buffer[length] = '\0';
  field.indicator = static_cast<SQLLEN>(length);
}

template <typename T>
void PutValue(BoundField& field, const T& value) {
  std::memcpy(field.buffer.data(), &value, sizeof value);
  field.indicator = sizeof value;
}

// Reads the value at the file's current position into the field's buffer.
void FillValue(CPdbTableFile& file, BoundField& field) {
  switch (field.code) {
    case kFieldText:
    case kFieldNumericText: PutText(field, Cp1252ToUtf8(file.ReadString())); break;
    case kFieldDouble: PutValue(field, file.ReadDoubleBE()); break;
    case kFieldSingle: PutValue(field, static_cast<float>(file.ReadFloatBE())); break;
    case kFieldInt32: PutValue(field, static_cast<SQLINTEGER>(file.ReadUInt32BE())); break;
    case kFieldUInt32: PutValue(field, static_cast<SQLUINTEGER>(file.ReadUInt32BE())); break;
    case kFieldInt16: PutValue(field, static_cast<SQLSMALLINT>(file.ReadUInt16BE())); break;
    case kFieldUInt16: PutValue(field, static_cast<SQLUSMALLINT>(file.ReadUInt16BE())); break;
    case kFieldTimestamp: {
      const PdbTimestamp stored = file.ReadTimestamp();
      if (stored.year == 0 && stored.month == 0 && stored.day == 0 && stored.hour == 0 && stored.minute == 0) {
        field.indicator = SQL_NULL_DATA;
        break;
      }
      SQL_TIMESTAMP_STRUCT value{};
      value.year = static_cast<SQLSMALLINT>(stored.year);
      value.month = stored.month;
      value.day = stored.day;
      value.hour = stored.hour;
      value.minute = stored.minute;
      // The seconds are stored little-endian, as this host keeps them.
      value.second = stored.second;
      value.fraction = stored.fraction;
      PutValue(field, value);
      break;
    }
    case kFieldTime: {
      uint8_t hour = 0;
      uint8_t minute = 0;
      file.ReadTimeBytes(hour, minute);
      if (hour == 0 && minute == 0) {
        field.indicator = SQL_NULL_DATA;
        break;
      }
      SQL_TIME_STRUCT value{};
      value.hour = hour;
      value.minute = minute;
      PutValue(field, value);
      break;
    }
    case kFieldDate: {
      uint16_t stored = 0;
      file.Read(&stored, 2);
      if (stored == 0) {
        field.indicator = SQL_NULL_DATA;
        break;
      }
      int year = 0;
      int month = 0;
      int day = 0;
      UnpackDate(stored, year, month, day);
      SQL_DATE_STRUCT value{};
      value.year = static_cast<SQLSMALLINT>(year);
      value.month = static_cast<SQLUSMALLINT>(month);
      value.day = static_cast<SQLUSMALLINT>(day);
      PutValue(field, value);
      break;
    }
    case kFieldInt8:
    case kFieldBit:
    case kFieldTinyInt: {
      field.buffer[0] = static_cast<char>(file.ReadByte());
      field.indicator = 1;
      break;
    }
    default: break;
  }
}

struct ColumnDescription {
  std::string name;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN size = 0;
  SQLSMALLINT decimals = 0;
};

ColumnDescription Describe(SQLHSTMT statement, SQLUSMALLINT column) {
  ColumnDescription description;
  SQLCHAR name[260] = {};
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT nullable = 0;
  SQLDescribeCol(statement, column, name, sizeof name, &nameLength, &description.sqlType, &description.size,
                 &description.decimals, &nullable);
  description.name = reinterpret_cast<char*>(name);
  return description;
}

// The column size and fraction digits a timestamp parameter is bound with.
// Drivers write the value only to the precision these give (the SQLite
// driver drops the seconds of a value bound with 16 characters), so they
// follow the column: "yyyy-mm-dd hh:mm:ss" is 19 characters, and each
// fraction digit adds one after the point. A driver that names a longer
// column without its digits gets the digits the length leaves room for;
// one that names no size gets the most the structure holds.
void TimestampPrecision(const ColumnDescription& column, SQLULEN& size, SQLSMALLINT& decimals) {
  constexpr SQLULEN kSeconds = 19;
  constexpr SQLSMALLINT kMostDigits = 9;
  if (column.size == 0) {
    size = kSeconds + 1 + kMostDigits;
    decimals = kMostDigits;
    return;
  }
  size = column.size;
  decimals = column.decimals;
  if (decimals == 0 && size > kSeconds + 1) {
    decimals = static_cast<SQLSMALLINT>(std::min<SQLULEN>(size - kSeconds - 1, kMostDigits));
  }
}

bool IsMissingBulkAdd(const OdbcDiagRecord& record) { return record.state == "IM001" || record.state == "HYC00"; }

// The prepared INSERT that takes a row when the driver cannot bulk-add:
// the bound fields' columns by name, their buffers as parameters.
bool PrepareInsert(const COdbcConnection& connection, SQLHSTMT select, const std::string& quotedTable,
                   std::vector<BoundField>& fields, CStatement& insert, std::string& errorText) {
  std::string columns;
  std::string marks;
  std::vector<ColumnDescription> described;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].cType == 0) continue;
    ColumnDescription column = Describe(select, static_cast<SQLUSMALLINT>(i + 1));
    const std::string quoted = QuotedName(connection, column.name);
    if (quoted.empty()) {
      errorText = "The name of column " + std::to_string(i + 1) + " of the table cannot be quoted.";
      return false;
    }
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += quoted;
    marks += "?";
    described.push_back(column);
  }
  std::string sql = "Insert into " + quotedTable + " (" + columns + ") values (" + marks + ")";
  if (!insert.Valid() || !Succeeded(SQLPrepare(insert.Get(), Sql(sql), SQL_NTS))) {
    errorText = DriverReport(SQL_HANDLE_STMT, insert.Get());
    return false;
  }
  SQLUSMALLINT parameter = 0;
  size_t next = 0;
  for (BoundField& field : fields) {
    if (field.cType == 0) continue;
    const ColumnDescription& column = described[next++];
    SQLULEN size = column.size > 0 ? column.size : field.buffer.size();
    SQLSMALLINT decimals = column.decimals;
    if (field.cType == SQL_C_TYPE_TIMESTAMP) TimestampPrecision(column, size, decimals);
    if (!Succeeded(SQLBindParameter(insert.Get(), ++parameter, SQL_PARAM_INPUT, field.cType, column.sqlType, size,
                                    decimals, field.buffer.data(), static_cast<SQLLEN>(field.buffer.size()),
                                    &field.indicator))) {
      errorText = DriverReport(SQL_HANDLE_STMT, insert.Get());
      return false;
    }
  }
  return true;
}

RestoreOutcome Refused(std::string text) {
  RestoreOutcome outcome;
  outcome.errorText = std::move(text);
  return outcome;
}

}  // namespace

std::string QuotedTableName(const COdbcConnection& connection, const std::string& tableName) {
  return QuotedName(connection, tableName);
}

bool SourceListsTable(COdbcConnection& connection, const std::string& tableName) {
  const std::vector<std::string> tables = connection.ListTables(true);
  return std::find(tables.begin(), tables.end(), tableName) != tables.end();
}

RestoreOutcome RestoreIntoTable(CPdbTableFile& backup, COdbcConnection& connection, const std::string& tableName) {
  if (!connection.IsConnected()) return Refused("The desktop database is not open. " + std::string(kUnchanged));
  if (!backup.IsOpenFlag()) return Refused("The backup copy is not open. " + std::string(kUnchanged));
  if (!SourceListsTable(connection, tableName)) {
    return Refused("The desktop database has no table named '" + tableName + "'. " + kUnchanged);
  }
  const std::string quoted = QuotedTableName(connection, tableName);
  if (quoted.empty()) return Refused("The table name '" + tableName + "' cannot be quoted. " + kUnchanged);

  const int32_t rows = backup.GetRowCount();
  const int16_t fieldCount = backup.GetColumnCount();
  const SQLHDBC dbc = connection.GetConnectionHandle();

  CTransaction transaction(dbc);
  if (!transaction.Began()) {
    return Refused("The desktop database cannot take the rows in one transaction. " + std::string(kUnchanged) +
                   "\n\n" + DriverReport(SQL_HANDLE_DBC, dbc));
  }
  auto fail = [&transaction](const std::string& what) {
    RestoreOutcome outcome;
    if (transaction.Rollback()) {
      outcome.errorText = what + "\n\n" + kUnchanged;
    } else {
      outcome.errorText = what + "\n\nThe desktop database could not undo the changes made so far.";
    }
    return outcome;
  };

  {
    CStatement erase(dbc);
    std::string sql = "Delete from " + quoted;
    const SQLRETURN result = erase.Valid() ? SQLExecDirect(erase.Get(), Sql(sql), SQL_NTS) : SQL_ERROR;
    if (!Succeeded(result) && result != SQL_NO_DATA) {
      return fail("The rows of " + tableName + " could not be deleted.\n\n" + DriverReport(SQL_HANDLE_STMT, erase.Get()));
    }
  }

  CStatement select(dbc);
  if (!select.Valid()) return fail("No statement could be made on the desktop database.");
  SQLSetStmtAttr(select.Get(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), SQL_IS_INTEGER);
  SQLSetStmtAttr(select.Get(), SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), SQL_IS_INTEGER);
  std::string selectSql = "Select * from " + quoted;
  if (!Succeeded(SQLPrepare(select.Get(), Sql(selectSql), SQL_NTS)) || !Succeeded(SQLExecute(select.Get()))) {
    return fail("The table " + tableName + " could not be opened.\n\n" + DriverReport(SQL_HANDLE_STMT, select.Get()));
  }
  SQLSMALLINT columnCount = 0;
  SQLNumResultCols(select.Get(), &columnCount);
  if (fieldCount > columnCount) {
    return fail("The backup copy has " + std::to_string(fieldCount) + " fields, the table " + tableName + " " +
                std::to_string(columnCount) + " columns.");
  }

  std::vector<BoundField> fields;
  fields.reserve(static_cast<size_t>(std::max<int16_t>(fieldCount, 0)));
  for (int16_t i = 0; i < fieldCount; ++i) {
    fields.push_back(BindingFor(static_cast<uint16_t>(backup.GetColumnType(i)), backup.GetColumnSize(i)));
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    BoundField& field = fields[i];
    if (field.cType == 0) continue;
    if (!Succeeded(SQLBindCol(select.Get(), static_cast<SQLUSMALLINT>(i + 1), field.cType, field.buffer.data(),
                              static_cast<SQLLEN>(field.buffer.size()), &field.indicator))) {
      return fail("Column " + std::to_string(i + 1) + " of " + tableName + " cannot take field " +
                  backup.GetColumnName(static_cast<int16_t>(i)) + " of the backup copy.\n\n" +
                  DriverReport(SQL_HANDLE_STMT, select.Get()));
    }
  }

  CStatement insert(dbc);
  // MariaDB Connector/ODBC builds its own statement for a bulk add and
  // breaks (it crashes freeing the cursor) on a name that needs the back
  // quote: such names get our own INSERT from the start. So do rows with a
  // timestamp: a bulk add cannot tell the driver the column's precision,
  // and the SQLite driver then writes the value without its seconds.
  const bool hasTimestamp = std::any_of(fields.begin(), fields.end(), [](const BoundField& field) {
    return field.cType == SQL_C_TYPE_TIMESTAMP;
  });
  bool useInsert = false;
  if (hasTimestamp || (connection.GetDialect().mysqlFamily && !IsPlainName(tableName))) {
    std::string error;
    if (!PrepareInsert(connection, select.Get(), quoted, fields, insert, error)) {
      return fail("The rows cannot be added to " + tableName + ".\n\n" + error);
    }
    useInsert = true;
  }
  for (int32_t row = 0; row < rows; ++row) {
    const uint32_t record = backup.GetRecordOffset(static_cast<uint16_t>(row));
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].cType == 0) continue;
      backup.Seek(backup.FieldPosition(record, static_cast<int16_t>(i)));
      FillValue(backup, fields[i]);
    }
    if (!useInsert) {
      if (Succeeded(SQLBulkOperations(select.Get(), SQL_ADD))) continue;
      const OdbcDiagRecord refused = ReadFirstDiagRecord(SQL_HANDLE_STMT, select.Get());
      if (!IsMissingBulkAdd(refused)) {
        return fail("Row " + std::to_string(row + 1) + " of the backup copy could not be written into " + tableName +
                    ".\n\nODBC Reports : \n\n" + FormatClassifiedReport(refused));
      }
      std::string error;
      if (!PrepareInsert(connection, select.Get(), quoted, fields, insert, error)) {
        return fail("The rows cannot be added to " + tableName + ".\n\n" + error);
      }
      useInsert = true;
    }
    if (!Succeeded(SQLExecute(insert.Get()))) {
      return fail("Row " + std::to_string(row + 1) + " of the backup copy could not be written into " + tableName +
                  ".\n\n" + DriverReport(SQL_HANDLE_STMT, insert.Get()));
    }
  }
  SQLFreeStmt(select.Get(), SQL_CLOSE);
  SQLFreeStmt(insert.Get(), SQL_CLOSE);
  if (!transaction.Commit()) {
    RestoreOutcome outcome;
    const std::string report = DriverReport(SQL_HANDLE_DBC, dbc);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    outcome.errorText = "The desktop database refused to keep the restored rows.\n\n" + report;
    return outcome;
  }
  RestoreOutcome outcome;
  outcome.restored = true;
  outcome.rows = rows;
  outcome.addedByInsert = useInsert;
  return outcome;
}

}  // namespace tavrin
