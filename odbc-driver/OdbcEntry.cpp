// Handle allocation, environment attributes, diagnostics and the function
// list of the driver.
#include <algorithm>
#include <cstring>

#include "odbc-driver/OdbcHandles.h"

using namespace tavrin;

namespace {

// Maps a handle to the diagnostics stored inside its object, and both SQLGetDiagRec and
// SQLGetDiagField go through it. The cast relies on the caller's type matching the object the
// handle was created as, because the handle itself carries nothing that is checked here. Null
// means there is no place to look: the handle was null or the type has no diagnostics, as with
// descriptors.
Diagnostics* DiagOf(SQLSMALLINT type, SQLHANDLE handle) {
  if (!handle) return nullptr;
  switch (type) {
    case SQL_HANDLE_ENV: return &static_cast<OdbcEnvironment*>(handle)->diag;
    case SQL_HANDLE_DBC: return &static_cast<OdbcConnection*>(handle)->diag;
    case SQL_HANDLE_STMT: return &static_cast<OdbcStatement*>(handle)->diag;
    default: return nullptr;
  }
}

// Creates the object behind a handle and links it to its parent in both directions: the child
// keeps a pointer up, and the parent lists the child. FreeHandle depends on those lists, so a new
// child must be registered before it is handed out. Failures are recorded on the parent, since
// there is no new handle yet that could hold a diagnostic.
SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  if (!output) return SQL_ERROR;
  switch (type) {
    case SQL_HANDLE_ENV:
      *output = new OdbcEnvironment;
      return SQL_SUCCESS;
    case SQL_HANDLE_DBC: {
      auto* env = static_cast<OdbcEnvironment*>(input);
      if (!env) return SQL_INVALID_HANDLE;
      env->diag.Clear();
      auto* conn = new OdbcConnection;
      conn->env = env;
      env->connections.push_back(conn);
      *output = conn;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
      auto* conn = static_cast<OdbcConnection*>(input);
      if (!conn) return SQL_INVALID_HANDLE;
      conn->diag.Clear();
      // A connection object can exist without being connected, and a null engine marks that state.
      // Statements are refused until the engine exists, because their work runs through it;
      // BulkAdd, for example, dereferences conn->engine without a check.
      if (!conn->engine) {
        conn->Error("08003", "Connection not open");
        *output = SQL_NULL_HSTMT;
        return SQL_ERROR;
      }
      auto* stmt = new OdbcStatement;
      stmt->conn = conn;
      conn->statements.push_back(stmt);
      *output = stmt;
      return SQL_SUCCESS;
    }
    default:
      // For a descriptor request the input handle is a connection, so the refusal can be recorded
      // there and read back by the application. Without an input handle, or with an unknown type,
      // only the bare SQL_ERROR is possible.
      if (input && type == SQL_HANDLE_DESC) {
        auto* conn = static_cast<OdbcConnection*>(input);
        conn->diag.Clear();
        conn->Error("HYC00", "Explicit descriptors are not supported");
        return SQL_ERROR;
      }
      return SQL_ERROR;
  }
}

// Releases the statement in a fixed order: Unprepare while the object is still whole, then
// FlushDeferred on the connection, then removal from the connection's list, and only then the
// delete. Deleting earlier would leave a dangling pointer in conn->statements. The result of
// FlushDeferred does not affect the return value; it is given the connection's diagnostics because
// the statement's own are about to disappear.
SQLRETURN FreeStatementHandle(OdbcStatement* stmt) {
  OdbcConnection* conn = stmt->conn;
  Unprepare(stmt);
  FlushDeferred(conn, conn->diag);
  auto& list = conn->statements;
  list.erase(std::remove(list.begin(), list.end(), stmt), list.end());
  delete stmt;
  return SQL_SUCCESS;
}

// Handles must be freed from the bottom up. An environment with connections and a connection with
// an engine are both refused with HY010 and stay valid, so the application can close what is open
// and call again.
SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (!handle) return SQL_INVALID_HANDLE;
  switch (type) {
    case SQL_HANDLE_ENV: {
      auto* env = static_cast<OdbcEnvironment*>(handle);
      // Each connection keeps a raw pointer to its environment and uses it to leave the list when
      // it is freed, so the environment has to outlive its connections.
      if (!env->connections.empty()) {
        env->diag.Clear();
        env->diag.Add("HY010", "[Tavrin][ODBC Desktop Driver] Function sequence error: connections are still allocated");
        return SQL_ERROR;
      }
      delete env;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
      auto* conn = static_cast<OdbcConnection*>(handle);
      if (conn->engine) {
        conn->diag.Clear();
        conn->Error("HY010", "Function sequence error: the connection is still open");
        return SQL_ERROR;
      }
      // The connection takes itself out of the environment's list before the delete; otherwise the
      // check on an empty list above would block freeing the environment for good.
      auto& list = conn->env->connections;
      list.erase(std::remove(list.begin(), list.end(), conn), list.end());
      delete conn;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT:
      return FreeStatementHandle(static_cast<OdbcStatement*>(handle));
    default:
      return SQL_ERROR;
  }
}

// Data source name for SQL_DIAG_SERVER_NAME. A statement takes it from its connection, while an
// environment belongs to no single data source and yields an empty string.
std::string ServerName(SQLSMALLINT type, SQLHANDLE handle) {
  if (type == SQL_HANDLE_DBC) return static_cast<OdbcConnection*>(handle)->dsn;
  if (type == SQL_HANDLE_STMT) return static_cast<OdbcStatement*>(handle)->conn->dsn;
  return std::string();
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle) {
  return AllocHandle(HandleType, InputHandle, OutputHandle);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) { return FreeHandle(HandleType, Handle); }

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER) {
  auto* env = static_cast<OdbcEnvironment*>(EnvironmentHandle);
  if (!env) return SQL_INVALID_HANDLE;
  env->diag.Clear();
  switch (Attribute) {
    case SQL_ATTR_ODBC_VERSION:
      // ODBC passes integer attributes in the pointer argument itself, so Value is converted to a
      // number and not dereferenced.
      env->odbcVersion = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(Value));
      return SQL_SUCCESS;
    // These attributes are accepted without being stored. SQLGetEnvAttr answers them with
    // constants, so setting one does not change what is read back.
    case SQL_ATTR_OUTPUT_NTS:
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH:
      return SQL_SUCCESS;
    default:
      env->diag.Add("HY092", "[Tavrin][ODBC Desktop Driver] Invalid attribute/option identifier");
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER,
                                SQLINTEGER* StringLength) {
  auto* env = static_cast<OdbcEnvironment*>(EnvironmentHandle);
  if (!env) return SQL_INVALID_HANDLE;
  env->diag.Clear();
  SQLINTEGER v = 0;
  switch (Attribute) {
    case SQL_ATTR_ODBC_VERSION: v = env->odbcVersion; break;
    case SQL_ATTR_OUTPUT_NTS: v = SQL_TRUE; break;
    case SQL_ATTR_CONNECTION_POOLING: v = SQL_CP_OFF; break;
    case SQL_ATTR_CP_MATCH: v = SQL_CP_STRICT_MATCH; break;
    default:
      env->diag.Add("HY092", "[Tavrin][ODBC Desktop Driver] Invalid attribute/option identifier");
      return SQL_ERROR;
  }
  // Both outputs are optional: a null Value still reports the length, and a null StringLength
  // still delivers the value.
  if (Value) std::memcpy(Value, &v, sizeof v);
  if (StringLength) *StringLength = sizeof v;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLCHAR* Sqlstate,
                                SQLINTEGER* NativeError, SQLCHAR* MessageText, SQLSMALLINT BufferLength,
                                SQLSMALLINT* TextLength) {
  // The diagnostics are read without being cleared, unlike in the environment functions above.
  // Clearing here would destroy the records the application is asking about, and it usually loops
  // over RecNumber until SQL_NO_DATA.
  Diagnostics* diag = DiagOf(HandleType, Handle);
  if (!diag) return HandleType == SQL_HANDLE_DESC ? SQL_NO_DATA : SQL_INVALID_HANDLE;
  if (RecNumber < 1) return SQL_ERROR;
  // Record numbers start at 1 while the vector starts at 0. With two records, numbers 1 and 2 read
  // indexes 0 and 1, and 3 returns SQL_NO_DATA, which ends the application's loop.
  if (static_cast<std::size_t>(RecNumber) > diag->records.size()) return SQL_NO_DATA;
  const DiagRecord& r = diag->records[static_cast<std::size_t>(RecNumber - 1)];
  if (Sqlstate) {
    // A state has five characters, so the caller's buffer must hold six bytes with the terminator.
    // The minimum keeps a shorter state from being read past its end and a longer one from
    // overrunning the buffer.
    std::memcpy(Sqlstate, r.state.c_str(), std::min<std::size_t>(r.state.size(), 5));
    Sqlstate[std::min<std::size_t>(r.state.size(), 5)] = '\0';
  }
  if (NativeError) *NativeError = r.native;
  return CopyOut(r.message, MessageText, BufferLength, TextLength, nullptr, "");
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo, SQLSMALLINT BufferLength,
                                  SQLSMALLINT* StringLength) {
  Diagnostics* diag = DiagOf(HandleType, Handle);
  if (!diag) return HandleType == SQL_HANDLE_DESC ? SQL_NO_DATA : SQL_INVALID_HANDLE;
  // Integer fields are copied bytewise, so DiagInfo needs no particular alignment, and either
  // output may be null.
  auto putInt = [&](SQLINTEGER v) {
    if (DiagInfo) std::memcpy(DiagInfo, &v, sizeof v);
    if (StringLength) *StringLength = sizeof v;
    return SQL_SUCCESS;
  };
  auto putText = [&](const std::string& s) {
    return CopyOut(s, static_cast<SQLCHAR*>(DiagInfo), BufferLength, StringLength, nullptr, "");
  };
  // Header fields describe the whole handle and are answered before RecNumber is looked at, so
  // SQL_DIAG_NUMBER works with record 0. Everything else falls through to the record lookup, which
  // is why an unknown identifier gives SQL_NO_DATA when the record does not exist and SQL_ERROR
  // when it does.
  switch (DiagIdentifier) {
    case SQL_DIAG_NUMBER: return putInt(static_cast<SQLINTEGER>(diag->records.size()));
    case SQL_DIAG_RETURNCODE: return putInt(SQL_SUCCESS);
    case SQL_DIAG_ROW_COUNT:
      if (HandleType != SQL_HANDLE_STMT) return SQL_ERROR;
      {
        // Row counts are SQLLEN, which is wider than SQLINTEGER on 64-bit platforms, so putInt
        // cannot be used for them.
        SQLLEN v = static_cast<OdbcStatement*>(Handle)->rowCount;
        if (DiagInfo) std::memcpy(DiagInfo, &v, sizeof v);
        return SQL_SUCCESS;
      }
    case SQL_DIAG_CURSOR_ROW_COUNT:
      if (HandleType != SQL_HANDLE_STMT) return SQL_ERROR;
      {
        SQLLEN v = static_cast<SQLLEN>(static_cast<OdbcStatement*>(Handle)->result.RowCount());
        if (DiagInfo) std::memcpy(DiagInfo, &v, sizeof v);
        return SQL_SUCCESS;
      }
    case SQL_DIAG_DYNAMIC_FUNCTION: return putText("");
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE: return putInt(SQL_DIAG_UNKNOWN_STATEMENT);
    default: break;
  }
  if (RecNumber < 1) return SQL_ERROR;
  if (static_cast<std::size_t>(RecNumber) > diag->records.size()) return SQL_NO_DATA;
  const DiagRecord& r = diag->records[static_cast<std::size_t>(RecNumber - 1)];
  switch (DiagIdentifier) {
    case SQL_DIAG_SQLSTATE: return putText(r.state);
    case SQL_DIAG_NATIVE: return putInt(r.native);
    case SQL_DIAG_MESSAGE_TEXT: return putText(r.message);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
      // The origin is derived from the state: prefixes IM and HY and the state 01S02 count as
      // defined by ODBC, the rest as ISO. HYC00 gives "ODBC 3.0" and 07009 gives "ISO 9075".
      return putText(r.state.rfind("IM", 0) == 0 || r.state.rfind("HY", 0) == 0 || r.state == "01S02" ? "ODBC 3.0" : "ISO 9075");
    case SQL_DIAG_CONNECTION_NAME: return putText("");
    case SQL_DIAG_SERVER_NAME: return putText(ServerName(HandleType, Handle));
    case SQL_DIAG_ROW_NUMBER: {
      SQLLEN v = SQL_ROW_NUMBER_UNKNOWN;
      if (DiagInfo) std::memcpy(DiagInfo, &v, sizeof v);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_COLUMN_NUMBER: return putInt(SQL_COLUMN_NUMBER_UNKNOWN);
    default: return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId, SQLUSMALLINT* Supported) {
  if (!ConnectionHandle) return SQL_INVALID_HANDLE;
  // Single source for the three answer formats below. A function added to the driver must be
  // listed here too, or applications will be told that it is missing.
  static const SQLUSMALLINT kFunctions[] = {
      SQL_API_SQLALLOCHANDLE, SQL_API_SQLFREEHANDLE, SQL_API_SQLCONNECT, SQL_API_SQLDRIVERCONNECT, SQL_API_SQLDISCONNECT,
      SQL_API_SQLGETINFO, SQL_API_SQLGETFUNCTIONS, SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR,
      SQL_API_SQLSETENVATTR, SQL_API_SQLGETENVATTR, SQL_API_SQLSETSTMTATTR, SQL_API_SQLGETSTMTATTR, SQL_API_SQLPREPARE,
      SQL_API_SQLEXECUTE, SQL_API_SQLEXECDIRECT, SQL_API_SQLNUMRESULTCOLS, SQL_API_SQLDESCRIBECOL,
      SQL_API_SQLCOLATTRIBUTE, SQL_API_SQLBINDCOL, SQL_API_SQLFETCH, SQL_API_SQLFETCHSCROLL, SQL_API_SQLGETDATA,
      SQL_API_SQLROWCOUNT, SQL_API_SQLCLOSECURSOR, SQL_API_SQLFREESTMT, SQL_API_SQLBINDPARAMETER, SQL_API_SQLNUMPARAMS,
      SQL_API_SQLBULKOPERATIONS, SQL_API_SQLTABLES, SQL_API_SQLCOLUMNS, SQL_API_SQLENDTRAN, SQL_API_SQLGETDIAGREC,
      SQL_API_SQLGETDIAGFIELD, SQL_API_SQLGETTYPEINFO, SQL_API_SQLCANCEL, SQL_API_SQLMORERESULTS, SQL_API_SQLNATIVESQL,
      SQL_API_SQLSTATISTICS, SQL_API_SQLPRIMARYKEYS, SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLDESCRIBEPARAM,
      SQL_API_SQLGETCURSORNAME, SQL_API_SQLSETCURSORNAME, SQL_API_SQLTABLEPRIVILEGES};
  if (!Supported) return SQL_ERROR;
  if (FunctionId == SQL_API_ODBC3_ALL_FUNCTIONS) {
    std::memset(Supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
    // The ODBC 3 format is a bitmap of 16-bit words: the upper bits of the id choose the word and
    // the low four choose the bit. Id 1001 sets bit 9 of word 62, since 62 * 16 + 9 = 1001.
    for (SQLUSMALLINT f : kFunctions) Supported[f >> 4] = static_cast<SQLUSMALLINT>(Supported[f >> 4] | (1 << (f & 0xF)));
    return SQL_SUCCESS;
  }
  if (FunctionId == SQL_API_ALL_FUNCTIONS) {
    std::memset(Supported, 0, sizeof(SQLUSMALLINT) * 100);
    // The older format is an array of 100 flags indexed by id. Ids from 100 upwards have no slot,
    // and writing them would run past the caller's array.
    for (SQLUSMALLINT f : kFunctions)
      if (f < 100) Supported[f] = SQL_TRUE;
    return SQL_SUCCESS;
  }
  *Supported = SQL_FALSE;
  for (SQLUSMALLINT f : kFunctions)
    if (f == FunctionId) *Supported = SQL_TRUE;
  return SQL_SUCCESS;
}

}  // extern "C"
