#pragma once
// Conversions between cell values and the C types an application binds.
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "odbc-driver/CellValue.h"
#include "odbc-driver/ResultSet.h"
#include "odbc-driver/SqlTypes.h"

namespace tavrin {

// Outcome of one conversion: SQL_SUCCESS, or a state with SQL_SUCCESS_WITH_INFO
// (01004 truncation, 01S07 fraction dropped) or SQL_ERROR.
struct ConvertStatus {
  SQLRETURN rc = SQL_SUCCESS;
  const char* state = "";
  std::string message;
  void Info(const char* s, std::string m) {
    if (rc == SQL_SUCCESS) {
      rc = SQL_SUCCESS_WITH_INFO;
      state = s;
      message = std::move(m);
    }
  }
  void Error(const char* s, std::string m) {
    rc = SQL_ERROR;
    state = s;
    message = std::move(m);
  }
};

// The C type SQL_C_DEFAULT stands for with a column of this type.
SQLSMALLINT DefaultCType(const SqlTypeInfo& type);

// The text an application gets for a cell as character data.
std::string CellText(const CellView& value, const SqlTypeInfo& type);

// Writes a cell into an application buffer. For character and binary data
// `offset` is where a piecewise SQLGetData continues (advanced here); pass
// nullptr for bound columns. `indicator` receives the length or SQL_NULL_DATA.
void ConvertToC(const CellView& value, const SqlTypeInfo& type, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                SQLLEN* indicator, std::size_t* offset, ConvertStatus& status);

// Reads an application buffer (a parameter or a bound column for an insert).
// `sqlType` decides what SQL_C_DEFAULT means.
bool ConvertFromC(SQLSMALLINT cType, const SqlTypeInfo& sqlType, SQLPOINTER value, SQLLEN bufferLength, SQLLEN indicator,
                  CellValue& out, ConvertStatus& status);

// Size in bytes of a fixed-size C type; 0 for character and binary types.
SQLLEN FixedCTypeSize(SQLSMALLINT cType);

}  // namespace tavrin
