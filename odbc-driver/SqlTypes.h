#pragma once
// ODBC SQL type, size and decimal digits of a declared column type such as
// "VARCHAR(20)" or "NUMERIC(10,2)".
#include <cstdint>
#include <string_view>

namespace tavrin {

enum class TypeFamily { Text, LongText, Integer, Real, Numeric, Date, Time, Timestamp, Bit, Binary, Guid };

struct SqlTypeInfo {
  short sqlType = 12;            // SQL_VARCHAR
  std::int64_t columnSize = 255;
  short decimals = 0;
  TypeFamily family = TypeFamily::Text;
  bool isSigned = false;
  std::int64_t OctetLength() const;
  std::int64_t DisplaySize() const;
};

// An empty or unknown declaration gives VARCHAR(255).
SqlTypeInfo ParseDeclaredType(std::string_view declared);

// The name reported as TYPE_NAME for an SQL type.
const char* SqlTypeName(short sqlType);

}  // namespace tavrin
