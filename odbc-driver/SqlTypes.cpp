/*
 * Turns the declared type of a column into the type code, size and sign that ODBC reports, and
 * derives byte and display lengths from them. ParseDeclaredType fills an SqlTypeInfo, whose two
 * length methods switch on the family first and use the exact type code where widths differ within
 * it. SqlTypeName maps a code back to one name, so synonyms such as TEXT and VARCHAR come out the
 * same.
 */
#include "odbc-driver/SqlTypes.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <charconv>
#include <string>

namespace tavrin {
namespace {

// The column size given to long text and long binary types, and the ceiling for a binary column's
// display size.
constexpr std::int64_t kLongSize = 1073741823;

std::string Upper(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::int64_t SqlTypeInfo::OctetLength() const {
  switch (family) {
    case TypeFamily::Integer: return sqlType == SQL_BIGINT ? 8 : sqlType == SQL_SMALLINT ? 2 : sqlType == SQL_TINYINT ? 1 : 4;
    case TypeFamily::Real: return sqlType == SQL_REAL ? 4 : 8;
    case TypeFamily::Bit: return 1;
    // Dates and times count as the ODBC C structures, not as text: a date is three 16-bit fields,
    // 6 bytes.
    case TypeFamily::Date: return 6;
    case TypeFamily::Time: return 6;
    case TypeFamily::Timestamp: return 16;
    // Two more than the digits, for a sign and a decimal point: NUMERIC(10,2) gives 12.
    case TypeFamily::Numeric: return columnSize + 2;
    default: return columnSize;
  }
}

std::int64_t SqlTypeInfo::DisplaySize() const {
  switch (family) {
    // The digits plus one place for a sign: 19 + 1 for BIGINT, 5 + 1 for SMALLINT, 10 + 1 for
    // INTEGER.
    case TypeFamily::Integer: return sqlType == SQL_BIGINT ? 20 : sqlType == SQL_SMALLINT ? 6 : sqlType == SQL_TINYINT ? 4 : 11;
    case TypeFamily::Real: return sqlType == SQL_REAL ? 14 : 24;
    case TypeFamily::Numeric: return columnSize + 2;
    case TypeFamily::Bit: return 1;
    // Each byte shows as two hex digits, so VARBINARY(16) needs 32; at the long size the value is
    // capped instead of doubled.
    case TypeFamily::Binary: return columnSize >= kLongSize ? kLongSize : columnSize * 2;
    default: return columnSize;
  }
}

SqlTypeInfo ParseDeclaredType(std::string_view declared) {
  std::string d = Upper(declared);
  // Without a parenthesis find gives npos and the whole text is taken. Trailing blanks are then
  // dropped, so "NUMERIC (10,2)" still matches NUMERIC.
  std::string base = d.substr(0, d.find('('));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // -1 stands for a number that is absent or unreadable; the branches below then choose their
  // defaults.
  std::int64_t a = -1, b = -1;
  auto open = d.find('(');
  if (open != std::string::npos) {
    const char* p = d.data() + open + 1;
    const char* end = d.data() + d.size();
    auto r = std::from_chars(p, end, a);
    if (r.ec != std::errc()) a = -1;
    // Goes on from where the first number ended: for (10,2) that is the comma, which is skipped
    // before 2 is read. For (20) it is the closing parenthesis, so b stays -1.
    p = r.ptr;
    while (p < end && (*p == ',' || *p == ' ')) ++p;
    auto r2 = std::from_chars(p, end, b);
    if (r2.ec != std::errc()) b = -1;
  }
  // Starts as VARCHAR(255), which is what a name matched by no branch returns.
  SqlTypeInfo t;
  // Despite its name this serves every family. It leaves isSigned and decimals alone, so signed
  // types set the flag themselves after the call.
  auto text = [&](short type, std::int64_t size, TypeFamily fam) {
    t.sqlType = type;
    t.columnSize = size;
    t.family = fam;
  };
  if (base == "VARCHAR" || base == "TEXT" || base == "CHARACTER VARYING") {
    // A missing or zero length falls back to 255 here, but to 1 for CHAR.
    text(SQL_VARCHAR, a > 0 ? a : 255, TypeFamily::Text);
  } else if (base == "CHAR" || base == "CHARACTER") {
    text(SQL_CHAR, a > 0 ? a : 1, TypeFamily::Text);
  } else if (base == "LONGVARCHAR" || base == "MEMO" || base == "CLOB") {
    text(SQL_LONGVARCHAR, kLongSize, TypeFamily::LongText);
  } else if (base == "INTEGER" || base == "INT") {
    // The column size of an integer type is its count of decimal digits, not bytes.
    text(SQL_INTEGER, 10, TypeFamily::Integer);
    t.isSigned = true;
  } else if (base == "SMALLINT") {
    text(SQL_SMALLINT, 5, TypeFamily::Integer);
    t.isSigned = true;
  } else if (base == "TINYINT") {
    // isSigned stays false, unlike the other integer types.
    text(SQL_TINYINT, 3, TypeFamily::Integer);
  } else if (base == "BIGINT") {
    text(SQL_BIGINT, 19, TypeFamily::Integer);
    t.isSigned = true;
  } else if (base == "DOUBLE" || base == "FLOAT" || base == "DOUBLE PRECISION") {
    text(SQL_DOUBLE, 15, TypeFamily::Real);
    t.isSigned = true;
  } else if (base == "REAL") {
    text(SQL_REAL, 7, TypeFamily::Real);
    t.isSigned = true;
  } else if (base == "NUMERIC" || base == "DECIMAL") {
    // Without a precision 15 digits are assumed, and without a scale no decimals. NUMERIC(10,2)
    // gives size 10 and 2 decimals.
    text(base == "NUMERIC" ? SQL_NUMERIC : SQL_DECIMAL, a > 0 ? a : 15, TypeFamily::Numeric);
    t.decimals = static_cast<short>(b > 0 ? b : 0);
    t.isSigned = true;
  } else if (base == "DATE") {
    text(SQL_TYPE_DATE, 10, TypeFamily::Date);
  } else if (base == "TIME") {
    text(SQL_TYPE_TIME, 8, TypeFamily::Time);
  } else if (base == "TIMESTAMP" || base == "DATETIME") {
    // The length of the text YYYY-MM-DD HH:MM:SS, as 10 and 8 are for its date and time parts.
    text(SQL_TYPE_TIMESTAMP, 19, TypeFamily::Timestamp);
  } else if (base == "BIT" || base == "BOOLEAN") {
    text(SQL_BIT, 1, TypeFamily::Bit);
  } else if (base == "VARBINARY") {
    text(SQL_VARBINARY, a > 0 ? a : 255, TypeFamily::Binary);
  } else if (base == "BINARY") {
    text(SQL_BINARY, a > 0 ? a : 1, TypeFamily::Binary);
  } else if (base == "LONGVARBINARY" || base == "BLOB") {
    text(SQL_LONGVARBINARY, kLongSize, TypeFamily::Binary);
  } else if (base == "GUID") {
    text(SQL_GUID, 38, TypeFamily::Guid);  // the "{...}" text
  }
  return t;
}

// Returns string literals, so the caller must not free them. A code not listed reads as VARCHAR,
// in line with the parser's default.
const char* SqlTypeName(short sqlType) {
  switch (sqlType) {
    case SQL_CHAR: return "CHAR";
    case SQL_VARCHAR: return "VARCHAR";
    case SQL_LONGVARCHAR: return "LONGVARCHAR";
    case SQL_INTEGER: return "INTEGER";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_TINYINT: return "TINYINT";
    case SQL_BIGINT: return "BIGINT";
    case SQL_DOUBLE: return "DOUBLE";
    case SQL_REAL: return "REAL";
    case SQL_NUMERIC: return "NUMERIC";
    case SQL_DECIMAL: return "DECIMAL";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TYPE_TIMESTAMP: return "TIMESTAMP";
    case SQL_BIT: return "BIT";
    case SQL_BINARY: return "BINARY";
    case SQL_VARBINARY: return "VARBINARY";
    case SQL_LONGVARBINARY: return "LONGVARBINARY";
    case SQL_GUID: return "GUID";
    default: return "VARCHAR";
  }
}

}  // namespace tavrin
