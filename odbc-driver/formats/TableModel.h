#pragma once
// The tables that the spreadsheet and Access file readers hand to the driver:
// a list of tables per file, and per table its typed columns and its rows of
// typed cells. Plain data, no library types, so the readers stay independent
// of the SQL engine and the ODBC surface.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavrin {

// The SQL type a file column is reported as.
enum class FileSqlType : std::uint8_t {
  Bit,
  TinyInt,
  SmallInt,
  Integer,
  Real,
  Double,
  Numeric,  // size = precision, decimals = scale
  Date,
  Time,
  Timestamp,
  Varchar,  // size = length in characters
  LongVarchar,
  LongVarbinary,
  Guid,
};

struct FileColumn {
  std::string name;  // UTF-8
  FileSqlType type = FileSqlType::Varchar;
  int size = 0;
  int decimals = 0;
};

// The ODBC SQL type code of a column type (SQL_BIT -7 ... SQL_GUID -11).
inline int OdbcSqlTypeCode(FileSqlType type) {
  switch (type) {
    case FileSqlType::Bit: return -7;
    case FileSqlType::TinyInt: return -6;
    case FileSqlType::SmallInt: return 5;
    case FileSqlType::Integer: return 4;
    case FileSqlType::Real: return 7;
    case FileSqlType::Double: return 8;
    case FileSqlType::Numeric: return 2;
    case FileSqlType::Date: return 91;
    case FileSqlType::Time: return 92;
    case FileSqlType::Timestamp: return 93;
    case FileSqlType::Varchar: return 12;
    case FileSqlType::LongVarchar: return -1;
    case FileSqlType::LongVarbinary: return -4;
    case FileSqlType::Guid: return -11;
  }
  return 12;
}

// The column's type as a declaration: "VARCHAR(50)", "NUMERIC(19,4)", "DATE".
inline std::string DeclaredType(const FileColumn& column) {
  switch (column.type) {
    case FileSqlType::Bit: return "BIT";
    case FileSqlType::TinyInt: return "TINYINT";
    case FileSqlType::SmallInt: return "SMALLINT";
    case FileSqlType::Integer: return "INTEGER";
    case FileSqlType::Real: return "REAL";
    case FileSqlType::Double: return "DOUBLE";
    case FileSqlType::Numeric:
      return "NUMERIC(" + std::to_string(column.size) + "," + std::to_string(column.decimals) + ")";
    case FileSqlType::Date: return "DATE";
    case FileSqlType::Time: return "TIME";
    case FileSqlType::Timestamp: return "TIMESTAMP";
    case FileSqlType::Varchar: return "VARCHAR(" + std::to_string(column.size) + ")";
    case FileSqlType::LongVarchar: return "LONGVARCHAR";
    case FileSqlType::LongVarbinary: return "LONGVARBINARY";
    case FileSqlType::Guid: return "GUID";
  }
  return "VARCHAR(255)";
}

struct FileDateTime {
  std::int16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t nanosecond = 0;
};

struct FileCell {
  enum class Kind : std::uint8_t {
    Null,
    Integer,   // integer
    Number,    // number (floating point)
    Decimal,   // text holds the exact decimal text, e.g. "-12.3400"
    Text,      // text holds UTF-8
    Bool,      // integer is 0 or 1
    DateTime,  // dateTime; which parts count follows the column type
    Binary,    // text holds the bytes
  };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  double number = 0.0;
  FileDateTime dateTime;
  std::string text;
};

// Sheets of a workbook are system tables; named ranges and Access tables are tables.
enum class FileTableKind : std::uint8_t { Table, SystemTable };

struct FileTableEntry {
  std::string name;  // UTF-8, as SQL names it ("Sheet1$", "Customers")
  FileTableKind kind = FileTableKind::Table;
};

struct FileTable {
  std::vector<FileColumn> columns;
  std::vector<std::vector<FileCell>> rows;  // each row has one cell per column
};

// "2004-05-17", "13:45:10", "2004-05-17 13:45:10[.fff]" as the column type asks.
inline std::string FormatFileDateTime(const FileDateTime& v, FileSqlType type) {
  char buf[48];
  unsigned millis = v.nanosecond / 1000000u;
  if (type == FileSqlType::Date)
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", v.year, v.month, v.day);
  else if (type == FileSqlType::Time)
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", v.hour, v.minute, v.second);
  else if (millis == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u", v.year, v.month, v.day, v.hour, v.minute,
                  v.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u.%03u", v.year, v.month, v.day, v.hour, v.minute,
                  v.second, millis);
  return buf;
}

}  // namespace tavrin
