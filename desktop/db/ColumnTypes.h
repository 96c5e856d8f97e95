#pragma once
// How an ODBC SQL type reaches the user and the handheld: the C type its
// values are fetched as, and the name the field list shows for it.
#include <cstdint>
#include <string>

namespace tavrin {

// ODBC C type codes the readers bind or fetch values as.
enum BoundCType : int16_t {
  kCTypeUnsupported = 0,
  kCTypeChar = 1,        // character text
  kCTypeNumeric = 2,     // numeric, always fetched as character text
  kCTypeLong = 4,        // signed 32-bit
  kCTypeShort = 5,       // signed 16-bit
  kCTypeFloat = 7,       // single-precision float
  kCTypeDouble = 8,      // double
  kCTypeDate = 9,        // year (signed 16), month, day (unsigned 16)
  kCTypeTime = 10,       // hour, minute, second (unsigned 16)
  kCTypeTimestamp = 93,  // date and time, fraction as unsigned 32-bit
  kCTypeBit = -7,        // one byte, 0 or 1
  kCTypeTinyInt = -6,    // 8-bit
  kCTypeUShort = -17,    // unsigned 16-bit
  kCTypeULong = -18,     // unsigned 32-bit
  kCTypeSTinyInt = -26,  // signed 8-bit
};

// The C type a column of this SQL type is fetched as; 0 when the type is not
// supported. Floating-point columns come as the driver's own text in
// edition 2 (the phone viewer shows numbers as text). An integer column
// that the driver reports unsigned (SQL_DESC_UNSIGNED) gets the unsigned
// type of its width, a signed TINYINT the signed 8-bit type, so that every
// value keeps its number.
int16_t GetBoundCType(int16_t sqlType, uint8_t edition, bool isUnsigned = false);

// The ODBC C type the values of a column of this bound type are asked for:
// the type itself, except the 8-bit unsigned type (SQL_C_UTINYINT) and the
// two text types (SQL_C_CHAR).
int16_t FetchCType(int16_t boundType);

// True for the six integer types (8, 16 and 32 bits, signed and unsigned).
bool IsIntegerCType(int16_t boundType);

// The display name of an SQL type ("SQL_UNKNOWN_TYPE" for one outside the
// table).
std::string GetSqlTypeName(int16_t sqlType);

}  // namespace tavrin
