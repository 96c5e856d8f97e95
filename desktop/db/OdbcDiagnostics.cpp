/*
 * Copies the first diagnostic record of an ODBC handle into plain strings, and returns a default
 * record when the handle is null or has nothing to report.
 */
#include "desktop/db/OdbcDiagnostics.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace tavrin {

OdbcDiagRecord ReadFirstDiagRecord(int16_t handleType, void* handle) {
  OdbcDiagRecord record;
  if (handle == nullptr) return record;
  SQLCHAR state[6] = {};
  SQLCHAR message[300] = {};
  SQLINTEGER nativeError = 0;
  SQLSMALLINT messageLength = 0;
  const SQLRETURN result = SQLGetDiagRec(handleType, handle, 1, state, &nativeError, message,
                                         static_cast<SQLSMALLINT>(sizeof message), &messageLength);
  // SQL_SUCCESS_WITH_INFO means the message was longer than the buffer; the cut text is still
  // kept.
  if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) return record;
  state[5] = 0;
  message[sizeof message - 1] = 0;
  record.state = reinterpret_cast<const char*>(state);
  record.nativeError = nativeError;
  record.message = reinterpret_cast<const char*>(message);
  return record;
}

}  // namespace tavrin
