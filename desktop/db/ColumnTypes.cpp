/*
 * Maps numeric ODBC type codes to the C types that column values are bound as, and to display
 * names. GetBoundCType picks the bound type from the SQL type, the edition and the sign;
 * FetchCType takes that result, not the SQL type, and gives the code to ask the driver for. The
 * functions hold no state, and a code outside their tables gets a fallback value instead of an
 * error.
 */
#include "desktop/db/ColumnTypes.h"

#include <sql.h>
#include <sqlext.h>

namespace tavrin {

int16_t GetBoundCType(int16_t sqlType, uint8_t edition, bool isUnsigned) {
  switch (sqlType) {
    case -28:
      return kCTypeTinyInt;
    case -6:
      return isUnsigned ? kCTypeTinyInt : kCTypeSTinyInt;
    // These three codes are C types already, equal to kCTypeSTinyInt, kCTypeULong and
    // kCTypeUShort, so they pass through and isUnsigned has no effect on them.
    case -26:
    case -18:
    case -17:
      return sqlType;
    case -7:
      return kCTypeBit;
    case -16:
      return kCTypeLong;
    case 4:
      return isUnsigned ? kCTypeULong : kCTypeLong;
    case -15:
      return kCTypeShort;
    case 5:
      return isUnsigned ? kCTypeUShort : kCTypeShort;
    case -11:
    case -10:
    case -9:
    case -8:
    case -1:
    case 1:
    case 12:
      return kCTypeChar;
    case 2:
    case 3:
      return kCTypeNumeric;
    case 6:
    case 8:
      return edition == 2 ? kCTypeChar : kCTypeDouble;
    case 7:
      return edition == 2 ? kCTypeChar : kCTypeFloat;
    // Date, time and timestamp each have an ODBC 2 code (9, 10, 11) and an ODBC 3 code (91, 92,
    // 93), and both must lead to the same bound type.
    case 9:
    case 91:
      return kCTypeDate;
    case 10:
    case 92:
      return kCTypeTime;
    case 11:
    case 93:
      return kCTypeTimestamp;
    default:
      return kCTypeUnsupported;
  }
}

int16_t FetchCType(int16_t boundType) {
  switch (boundType) {
    case kCTypeTinyInt:
      return SQL_C_UTINYINT;
    // Left to the default, kCTypeNumeric (2) would ask the driver for a binary numeric structure
    // instead of text.
    case kCTypeChar:
    case kCTypeNumeric:
      return SQL_C_CHAR;
    default:
      return boundType;
  }
}

bool IsIntegerCType(int16_t boundType) {
  switch (boundType) {
    case kCTypeSTinyInt:
    case kCTypeTinyInt:
    case kCTypeShort:
    case kCTypeUShort:
    case kCTypeLong:
    case kCTypeULong:
      return true;
    default:
      return false;
  }
}

std::string GetSqlTypeName(int16_t sqlType) {
  switch (sqlType) {
    case -28:
    case -6:
      return "SQL_TINYINT";
    case -26:
      return "SQL_C_STINYINT";
    case -18:
      return "SQL_C_ULONG";
    case -17:
      return "SQL_C_USHORT";
    case -16:
    case 4:
      return "SQL_INTEGER";
    case -15:
    case 5:
      return "SQL_SMALLINT";
    case -11:
      return "SQL_GUID";
    case -10:
      return "SQL_WLONGVARCHAR";
    case -9:
      return "SQL_WVARCHAR";
    case -8:
      return "SQL_WCHAR";
    case -7:
      return "SQL_BIT";
    case -1:
      return "SQL_LONGVARCHAR";
    case 1:
      return "SQL_CHAR";
    case 2:
    case 3:
      return "SQL_NUMERIC";
    case 6:
    case 8:
      return "SQL_DOUBLE";
    case 7:
      return "SQL_REAL";
    case 9:
    case 91:
      return "SQL_DATE";
    case 10:
    case 92:
      return "SQL_TIME";
    case 11:
    case 93:
      return "SQL_TIMESTAMP";
    case 12:
      return "SQL_VARCHAR";
    default:
      return "SQL_UNKNOWN_TYPE";
  }
}

}  // namespace tavrin
