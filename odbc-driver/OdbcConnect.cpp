// Connecting to a DBQ, connection attributes, driver information and
// transactions.
#include <odbcinst.h>

#include <cctype>
#include <cstring>
#include <map>

#include "odbc-driver/OdbcHandles.h"
#include "odbc-driver/SqlEscapes.h"

using namespace tavrin;

namespace {

// Used for connection string keywords, so that "dbq", "Dbq" and "DBQ" all end up under the one key
// that SQLDriverConnect looks up.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads one setting of a data source from odbc.ini. A missing key gives an empty string, so
// callers cannot tell it from a key with no value. The buffer holds at most 4095 characters and
// the terminator.
std::string ProfileValue(const std::string& dsn, const char* key) {
  char buffer[4096] = {};
  SQLGetPrivateProfileString(dsn.c_str(), key, "", buffer, sizeof buffer, "odbc.ini");
  return buffer;
}

// KEY=VALUE pairs separated by semicolons. A value in braces may hold
// semicolons and braces; a '}' inside it is written twice, as ODBC defines.
std::map<std::string, std::string> ParseConnectionString(const std::string& text) {
  std::map<std::string, std::string> pairs;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eq = text.find('=', pos);
    // Text after the last pair that has no '=' is ignored without an error.
    if (eq == std::string::npos) break;
    std::string key = text.substr(pos, eq - pos);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.erase(0, 1);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    std::string value;
    pos = eq + 1;
    // Braces count only directly after the '='. In any other value they are ordinary characters,
    // and the value ends at the next semicolon.
    if (pos < text.size() && text[pos] == '{') {
      ++pos;
      while (pos < text.size()) {
        // A doubled '}' adds one brace and reading goes on; a single one ends the value.
        // "{a}}b;c}" therefore gives "a}b;c".
        if (text[pos] == '}') {
          if (pos + 1 < text.size() && text[pos + 1] == '}') {
            value.push_back('}');
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        value.push_back(text[pos++]);
      }
      // Skips whatever stands between the closing brace and the next semicolon, so it does not
      // become part of the next key.
      std::size_t semi = text.find(';', pos);
      pos = semi == std::string::npos ? text.size() : semi + 1;
    } else {
      std::size_t semi = text.find(';', pos);
      if (semi == std::string::npos) semi = text.size();
      value = text.substr(pos, semi - pos);
      // With no semicolon left this is one past the end of the text, which the `<` in the loop
      // condition takes as finished.
      pos = semi + 1;
    }
    key = Upper(key);
    // The first of several equal keywords wins, as in ODBC: "DBQ=a;dbq=b" gives a. A pair with
    // nothing before its '=' is dropped.
    if (!key.empty() && !pairs.count(key)) pairs[key] = value;
  }
  return pairs;
}

// A value of the completed connection string, braced so that it reads back
// unchanged whatever it holds.
std::string Braced(const std::string& value) {
  // Doubles each closing brace, the reverse of what ParseConnectionString does: "x}y" becomes
  // "{x}}y}". An opening brace needs no doubling, since the parser treats it as plain text inside
  // a value.
  std::string braced = "{";
  for (char c : value) {
    braced.push_back(c);
    if (c == '}') braced.push_back('}');
  }
  return braced + "}";
}

// The common end of SQLConnect and SQLDriverConnect, which first fill in driverName, dbq and the
// other fields of the connection. conn->engine is set only after the provider and the engine have
// both opened, so a failed attempt leaves the connection closed and it can be tried again.
SQLRETURN Open(OdbcConnection* conn) {
  // A set engine is what marks a connection as open throughout this code.
  if (conn->engine) {
    conn->Error("08002", "Connection name in use");
    return SQL_ERROR;
  }
  if (conn->dbq.empty()) {
    conn->Error("08001", "The data source '" + conn->dsn + "' names no folder or file (DBQ)");
    return SQL_ERROR;
  }
  std::string error;
  // driverName tells what kind of data source to open and dbq where it is. The provider then
  // passes to the engine, which owns it from there on.
  auto provider = OpenTableProvider(conn->driverName, conn->dbq, error);
  if (!provider) {
    conn->Error("08001", error.empty() ? "could not open '" + conn->dbq + "'" : error);
    return SQL_ERROR;
  }
  auto engine = std::make_unique<CSqlEngine>();
  EngineError err;
  if (!engine->Open(std::move(provider), err)) {
    conn->Error(err.state, err.message);
    return SQL_ERROR;
  }
  // Autocommit may have been set before connecting, when there was no engine to tell, so the
  // remembered value is passed on here.
  engine->SetAutocommit(conn->autocommit, err);
  conn->engine = std::move(engine);
  std::string notice = conn->engine->Provider().Notice();
  if (notice.empty()) return SQL_SUCCESS;
  // The connection is open and usable at this point; the notice is only a warning, and
  // SQL_SUCCESS_WITH_INFO makes the caller look for it.
  conn->Error("01000", notice);
  return SQL_SUCCESS_WITH_INFO;
}

// Commits or rolls back one connection, for SQLEndTran on a connection or an environment. The old
// diagnostics are cleared first, so what remains afterwards belongs to this call.
SQLRETURN EndTransaction(OdbcConnection* conn, SQLSMALLINT completion) {
  conn->diag.Clear();
  if (!conn->engine) {
    conn->Error("08003", "Connection not open");
    return SQL_ERROR;
  }
  EngineError err;
  if (completion == SQL_COMMIT) {
    if (!conn->engine->Commit(err)) {
      conn->Error(err.state, err.message);
      return SQL_ERROR;
    }
    return SQL_SUCCESS;
  }
  if (completion == SQL_ROLLBACK) {
    // Writes that autocommit deferred belong to statements already reported as done, so they are
    // written out before the rollback and not lost with it. If that fails, the call returns
    // without rolling back.
    if (!conn->engine->FlushPending(err)) {
      conn->Error(err.state, err.message);
      return SQL_ERROR;
    }
    conn->engine->Rollback();
    return SQL_SUCCESS;
  }
  conn->Error("HY012", "Invalid transaction operation code");
  return SQL_ERROR;
}

}  // namespace

extern "C" {

// Connects by data source name alone: driver and location come from its section in odbc.ini. The
// password parameters are unnamed and unused.
SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1, SQLCHAR* UserName,
                             SQLSMALLINT NameLength2, SQLCHAR*, SQLSMALLINT) {
  auto* conn = static_cast<OdbcConnection*>(ConnectionHandle);
  if (!conn) return SQL_INVALID_HANDLE;
  conn->diag.Clear();
  conn->dsn = InText(ServerName, NameLength1);
  conn->user = InText(UserName, NameLength2);
  conn->driverName = ProfileValue(conn->dsn, "Driver");
  conn->dbq = ProfileValue(conn->dsn, "DBQ");
  // DefaultDir is used only when DBQ is missing or empty; SQLDriverConnect follows the same rule.
  if (conn->dbq.empty()) conn->dbq = ProfileValue(conn->dsn, "DefaultDir");
  return Open(conn);
}

// Connects from a string of KEY=VALUE pairs and returns a completed string for connecting again.
// The window handle and the completion mode are unused, so no dialog is shown and missing settings
// are errors.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC ConnectionHandle, SQLHWND, SQLCHAR* InConnectionString, SQLSMALLINT StringLength1,
                                   SQLCHAR* OutConnectionString, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength2Ptr,
                                   SQLUSMALLINT) {
  auto* conn = static_cast<OdbcConnection*>(ConnectionHandle);
  if (!conn) return SQL_INVALID_HANDLE;
  conn->diag.Clear();
  auto pairs = ParseConnectionString(InText(InConnectionString, StringLength1));
  conn->dsn = pairs.count("DSN") ? pairs["DSN"] : "";
  // The data source's settings are loaded first, so that the keywords of the connection string
  // handled below can replace them one by one.
  if (!conn->dsn.empty()) {
    conn->driverName = ProfileValue(conn->dsn, "Driver");
    conn->dbq = ProfileValue(conn->dsn, "DBQ");
    if (conn->dbq.empty()) conn->dbq = ProfileValue(conn->dsn, "DefaultDir");
    conn->user = ProfileValue(conn->dsn, "UID");
  }
  if (pairs.count("DRIVER")) conn->driverName = pairs["DRIVER"];
  // Loaded by its path rather than a registered name, the driver is told
  // the kind of file (Access, Excel, dBase, Text) by the caller.
  if (pairs.count("FILEKIND")) conn->driverName = pairs["FILEKIND"];
  // Either keyword replaces the location from the data source, and DBQ wins when both are given.
  // With neither, the value from odbc.ini stays.
  if (pairs.count("DBQ")) conn->dbq = pairs["DBQ"];
  else if (pairs.count("DEFAULTDIR")) conn->dbq = pairs["DEFAULTDIR"];
  if (pairs.count("UID")) conn->user = pairs["UID"];
  // Kept until the end, because it may be SQL_SUCCESS_WITH_INFO with a notice that the caller
  // should still hear about.
  SQLRETURN rc = Open(conn);
  if (!SQL_SUCCEEDED(rc)) return rc;
  std::string out;
  if (!conn->dsn.empty()) out += "DSN=" + conn->dsn + ";";
  // With a DSN the driver is found through odbc.ini again, so DRIVER is repeated only when there
  // is none.
  if (conn->dsn.empty() && pairs.count("DRIVER")) out += "DRIVER=" + Braced(pairs["DRIVER"]) + ";";
  if (pairs.count("FILEKIND")) out += "FileKind=" + Braced(pairs["FILEKIND"]) + ";";
  // The location and the user are written as they were finally settled, including values that came
  // from odbc.ini. A folder "/data/a;b" with no user gives "DBQ={/data/a;b};UID={};".
  out += "DBQ=" + Braced(conn->dbq) + ";UID=" + Braced(conn->user) + ";";
  SQLRETURN copy = CopyOut(out, OutConnectionString, BufferLength, StringLength2Ptr, &conn->diag, conn->MessagePrefix());
  // A copy result other than plain success takes the place of the code from Open. The connection
  // stays open either way.
  return copy == SQL_SUCCESS ? rc : copy;
}

// Closes the connection in a fixed order: unprepare the statements, write deferred work, roll back
// the open transaction, delete the statements, and drop the engine last. Without an engine it
// still frees the statements and succeeds.
SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
  auto* conn = static_cast<OdbcConnection*>(ConnectionHandle);
  if (!conn) return SQL_INVALID_HANDLE;
  conn->diag.Clear();
  SQLRETURN rc = SQL_SUCCESS;
  if (conn->engine) {
    // Done while the engine still exists and before the flush and rollback, so no statement is
    // still prepared when the transaction ends.
    for (OdbcStatement* stmt : conn->statements) Unprepare(stmt);
    EngineError err;
    // Work of an open transaction is given up, as on a rollback; writes that
    // autocommit deferred are written.
    if (!conn->engine->FlushPending(err)) {
      conn->Error(err.state, err.message);
      // A failed write does not stop the disconnect. The message is kept as a warning, and the
      // rest is freed all the same.
      rc = SQL_SUCCESS_WITH_INFO;
    }
    conn->engine->Rollback();
  }
  // The connection owns its statements, so their handles are invalid after a disconnect even if
  // the application never freed them.
  for (OdbcStatement* stmt : conn->statements) delete stmt;
  conn->statements.clear();
  conn->engine.reset();
  return rc;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER) {
  auto* conn = static_cast<OdbcConnection*>(ConnectionHandle);
  if (!conn) return SQL_INVALID_HANDLE;
  conn->diag.Clear();
  // ODBC passes integer attributes in the pointer argument itself, so the value is converted and
  // never dereferenced.
  auto number = static_cast<SQLULEN>(reinterpret_cast<SQLLEN>(Value));
  switch (Attribute) {
    case SQL_ATTR_AUTOCOMMIT: {
      // Any value other than SQL_AUTOCOMMIT_OFF turns autocommit on. Before connecting it is only
      // remembered here, and Open hands it to the engine later.
      conn->autocommit = number != SQL_AUTOCOMMIT_OFF;
      if (conn->engine) {
        EngineError err;
        if (!conn->engine->SetAutocommit(conn->autocommit, err)) {
          conn->Error(err.state, err.message);
          return SQL_ERROR;
        }
      }
      return SQL_SUCCESS;
    }
    case SQL_ATTR_LOGIN_TIMEOUT:
      conn->loginTimeout = static_cast<SQLUINTEGER>(number);
      return SQL_SUCCESS;
    // Accepted so that applications which set them as a matter of course can go on, but the values
    // are not stored.
    case SQL_ATTR_ACCESS_MODE:
    case SQL_ATTR_CONNECTION_TIMEOUT:
    case SQL_ATTR_QUIET_MODE:
    case SQL_ATTR_PACKET_SIZE:
    case SQL_ATTR_METADATA_ID:
    case SQL_ATTR_ODBC_CURSORS:
    case SQL_ATTR_TRACE:
    case SQL_ATTR_TRACEFILE:
    case SQL_ATTR_CURRENT_CATALOG:
      return SQL_SUCCESS;
    case SQL_ATTR_TXN_ISOLATION:
      // The four standard isolation levels are accepted and not stored; SQLGetConnectAttr reports
      // SQL_TXN_SERIALIZABLE whichever was set.
      if (number == SQL_TXN_SERIALIZABLE || number == SQL_TXN_READ_COMMITTED || number == SQL_TXN_READ_UNCOMMITTED ||
          number == SQL_TXN_REPEATABLE_READ)
        return SQL_SUCCESS;
      conn->Error("HY024", "Invalid attribute value");
      return SQL_ERROR;
    default:
      conn->Error("HYC00", "Optional feature not implemented: connection attribute " + std::to_string(Attribute));
      return SQL_ERROR;
  }
}

// Integer attributes are collected in `v` and copied out together at the end. The current catalog
// is text, so it takes its own way out through CopyOutInt.
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength,
                                    SQLINTEGER* StringLength) {
  auto* conn = static_cast<OdbcConnection*>(ConnectionHandle);
  if (!conn) return SQL_INVALID_HANDLE;
  conn->diag.Clear();
  SQLUINTEGER v = 0;
  switch (Attribute) {
    case SQL_ATTR_AUTOCOMMIT: v = conn->autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF; break;
    case SQL_ATTR_LOGIN_TIMEOUT: v = conn->loginTimeout; break;
    case SQL_ATTR_ACCESS_MODE: v = SQL_MODE_READ_WRITE; break;
    case SQL_ATTR_CONNECTION_TIMEOUT: v = 0; break;
    // Tells only whether the connection has an engine; the files behind it are not checked.
    case SQL_ATTR_CONNECTION_DEAD: v = conn->engine ? SQL_CD_FALSE : SQL_CD_TRUE; break;
    case SQL_ATTR_TXN_ISOLATION: v = SQL_TXN_SERIALIZABLE; break;
    case SQL_ATTR_AUTO_IPD: v = SQL_FALSE; break;
    case SQL_ATTR_METADATA_ID: v = SQL_FALSE; break;
    case SQL_ATTR_PACKET_SIZE: v = 0; break;
    case SQL_ATTR_CURRENT_CATALOG:
      return CopyOutInt(conn->dbq, Value, BufferLength, StringLength, &conn->diag, conn->MessagePrefix());
    default:
      conn->Error("HYC00", "Optional feature not implemented: connection attribute " + std::to_string(Attribute));
      return SQL_ERROR;
  }
  // Either output pointer may be null. memcpy also avoids assuming that the caller's buffer is
  // aligned for an integer.
  if (Value) std::memcpy(Value, &v, sizeof v);
  if (StringLength) *StringLength = sizeof v;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
  if (!Handle) return SQL_INVALID_HANDLE;
  if (HandleType == SQL_HANDLE_DBC) return EndTransaction(static_cast<OdbcConnection*>(Handle), CompletionType);
  // Ends the transaction on every open connection of the environment and skips closed ones, which
  // would otherwise report 08003. A failure does not stop the loop: the other connections are
  // still committed or rolled back, and the message stays on the connection that failed.
  if (HandleType == SQL_HANDLE_ENV) {
    SQLRETURN rc = SQL_SUCCESS;
    for (OdbcConnection* c : static_cast<OdbcEnvironment*>(Handle)->connections)
      if (c->engine && !SQL_SUCCEEDED(EndTransaction(c, CompletionType))) rc = SQL_ERROR;
    return rc;
  }
  return SQL_ERROR;
}

// Returns the SQL text as translated from ODBC escape syntax, without running it. It uses no
// engine, so the translation itself does not depend on an open connection.
SQLRETURN SQL_API SQLNativeSql(SQLHDBC ConnectionHandle, SQLCHAR* InStatementText, SQLINTEGER TextLength1,
                               SQLCHAR* OutStatementText, SQLINTEGER BufferLength, SQLINTEGER* TextLength2Ptr) {
  auto* conn = static_cast<OdbcConnection*>(ConnectionHandle);
  if (!conn) return SQL_INVALID_HANDLE;
  conn->diag.Clear();
  std::string native, error;
  if (!TranslateOdbcSql(InText(InStatementText, TextLength1), native, error)) {
    conn->Error("42000", "Syntax error in the SQL statement: " + error);
    return SQL_ERROR;
  }
  return CopyOutInt(native, OutStatementText, BufferLength, TextLength2Ptr, &conn->diag, conn->MessagePrefix());
}

// Answers questions about the driver and the data source, mostly with fixed values. Applications
// choose their SQL and cursor calls by these answers, so a change in what the driver can do has to
// be matched here.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue, SQLSMALLINT BufferLength,
                             SQLSMALLINT* StringLength) {
  auto* conn = static_cast<OdbcConnection*>(ConnectionHandle);
  if (!conn) return SQL_INVALID_HANDLE;
  conn->diag.Clear();
  auto text = [&](const std::string& s) {
    return CopyOut(s, static_cast<SQLCHAR*>(InfoValue), BufferLength, StringLength, &conn->diag, conn->MessagePrefix());
  };
  // This helper and u32 write a fixed number of bytes with no regard to BufferLength, as ODBC does
  // for numeric items. Each case must use the width ODBC defines for it: u32 on a 16-bit item
  // would write two bytes past the caller's variable.
  auto u16 = [&](SQLUSMALLINT v) {
    if (InfoValue) std::memcpy(InfoValue, &v, sizeof v);
    if (StringLength) *StringLength = sizeof v;
    return SQL_SUCCESS;
  };
  auto u32 = [&](SQLUINTEGER v) {
    if (InfoValue) std::memcpy(InfoValue, &v, sizeof v);
    if (StringLength) *StringLength = sizeof v;
    return SQL_SUCCESS;
  };
  // One writable table is enough to make the data source count as writable. A connected source
  // with no tables counts as read-only.
  bool readOnly = true;
  if (conn->engine)
    for (const auto& t : conn->engine->Provider().GetTables())
      if (t.writable) readOnly = false;
  // Before connecting there are no tables to look at, so the driver name decides: one containing
  // "dBase", in exactly that case, counts as writable.
  if (!conn->engine && conn->driverName.find("dBase") != std::string::npos) readOnly = false;
  const SQLUINTEGER staticCursor = SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE | SQL_CA1_BULK_ADD;
  switch (InfoType) {
    case SQL_DRIVER_NAME: return text("libtavrinodbc.so");
    case SQL_DRIVER_VER: return text("01.00.0000");
    case SQL_DRIVER_ODBC_VER: return text("03.51");
    case SQL_ODBC_VER: return text("03.51");
    case SQL_DBMS_NAME: return text(conn->engine ? conn->engine->Provider().KindName() : "Desktop");
    case SQL_DBMS_VER: return text("01.00.0000");
    case SQL_DATA_SOURCE_NAME: return text(conn->dsn);
    case SQL_SERVER_NAME: return text(conn->dbq);
    case SQL_DATABASE_NAME: return text(conn->dbq);
    case SQL_USER_NAME: return text(conn->user);
    case SQL_DATA_SOURCE_READ_ONLY: return text(readOnly ? "Y" : "N");
    case SQL_ACCESSIBLE_TABLES: return text("Y");
    case SQL_ACCESSIBLE_PROCEDURES: return text("N");
    case SQL_PROCEDURES: return text("N");
    case SQL_IDENTIFIER_QUOTE_CHAR: return text("\"");
    // The empty separator and terms and the "N" below say that there are no catalogs, in line with
    // SQLTables, which returns NULL for TABLE_CAT and TABLE_SCHEM.
    case SQL_CATALOG_NAME_SEPARATOR: return text("");
    case SQL_CATALOG_TERM: return text("");
    case SQL_CATALOG_NAME: return text("N");
    case SQL_SCHEMA_TERM: return text("");
    case SQL_TABLE_TERM: return text("table");
    case SQL_PROCEDURE_TERM: return text("");
    // Must stay the character that Matches in the catalog functions takes as its escape, or
    // applications would escape _ and % in table names wrongly.
    case SQL_SEARCH_PATTERN_ESCAPE: return text("\\");
    case SQL_SPECIAL_CHARACTERS: return text("");
    case SQL_KEYWORDS: return text("");
    case SQL_EXPRESSIONS_IN_ORDERBY: return text("Y");
    case SQL_ORDER_BY_COLUMNS_IN_SELECT: return text("N");
    case SQL_COLUMN_ALIAS: return text("Y");
    case SQL_LIKE_ESCAPE_CLAUSE: return text("Y");
    case SQL_MULT_RESULT_SETS: return text("N");
    case SQL_MULTIPLE_ACTIVE_TXN: return text("Y");
    case SQL_NEED_LONG_DATA_LEN: return text("N");
    case SQL_OUTER_JOINS: return text("Y");
    case SQL_ROW_UPDATES: return text("N");
    case SQL_INTEGRITY: return text("N");
    case SQL_DESCRIBE_PARAMETER: return text("N");
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG: return text("Y");
    case SQL_XOPEN_CLI_YEAR: return text("1995");
    case SQL_COLLATION_SEQ: return text("");
    case SQL_DM_VER: return text("");
    // Tells applications that cursors stay open and in place across a commit or rollback, so they
    // need not execute again to go on fetching.
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: return u16(SQL_CB_PRESERVE);
    // SQL_TC_DML means that transactions may hold data changes but no table definitions.
    case SQL_TXN_CAPABLE: return u16(readOnly ? SQL_TC_NONE : SQL_TC_DML);
    case SQL_DEFAULT_TXN_ISOLATION: return u32(SQL_TXN_SERIALIZABLE);
    case SQL_TXN_ISOLATION_OPTION: return u32(SQL_TXN_SERIALIZABLE);
    case SQL_MAX_DRIVER_CONNECTIONS:
    // For limits such as this one, 0 means that there is none or that it is not known.
    case SQL_MAX_CONCURRENT_ACTIVITIES: return u16(0);
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_IDENTIFIER_LEN: return u16(255);
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_USER_NAME_LEN: return u16(0);
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_TABLES_IN_SELECT: return u16(0);
    case SQL_MAX_STATEMENT_LEN:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_BINARY_LITERAL_LEN:
    case SQL_MAX_INDEX_SIZE: return u32(0);
    case SQL_GETDATA_EXTENSIONS: return u32(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND | SQL_GD_BLOCK);
    case SQL_SCROLL_OPTIONS: return u32(SQL_SO_FORWARD_ONLY | SQL_SO_STATIC);
    case SQL_SCROLL_CONCURRENCY: return u32(SQL_SCCO_READ_ONLY | SQL_SCCO_LOCK);
    case SQL_STATIC_SENSITIVITY: return u32(0);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: return u32(SQL_CA1_NEXT | SQL_CA1_BULK_ADD);
    case SQL_STATIC_CURSOR_ATTRIBUTES1: return u32(staticCursor);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_CURSOR_ATTRIBUTES2: return u32(SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_LOCK_CONCURRENCY | SQL_CA2_CRC_EXACT);
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2: return u32(0);
    case SQL_CURSOR_SENSITIVITY: return u32(SQL_INSENSITIVE);
    case SQL_BOOKMARK_PERSISTENCE: return u32(0);
    case SQL_LOCK_TYPES: return u32(SQL_LCK_NO_CHANGE);
    case SQL_POS_OPERATIONS: return u32(0);
    case SQL_POSITIONED_STATEMENTS: return u32(0);
    case SQL_ASYNC_MODE: return u32(SQL_AM_NONE);
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS: return u32(0);
    case SQL_BATCH_SUPPORT:
    case SQL_BATCH_ROW_COUNT: return u32(0);
    case SQL_PARAM_ARRAY_ROW_COUNTS: return u32(SQL_PARC_NO_BATCH);
    case SQL_PARAM_ARRAY_SELECTS: return u32(SQL_PAS_NO_SELECT);
    case SQL_ODBC_INTERFACE_CONFORMANCE: return u32(SQL_OIC_CORE);
    case SQL_SQL_CONFORMANCE: return u32(SQL_SC_SQL92_ENTRY);
    case SQL_ODBC_API_CONFORMANCE: return u16(SQL_OAC_LEVEL1);
    case SQL_ODBC_SQL_CONFORMANCE: return u16(SQL_OSC_MINIMUM);
    case SQL_ODBC_SAG_CLI_CONFORMANCE: return u16(SQL_OSCC_NOT_COMPLIANT);
    case SQL_IDENTIFIER_CASE: return u16(SQL_IC_MIXED);
    case SQL_QUOTED_IDENTIFIER_CASE: return u16(SQL_IC_MIXED);
    // NULLs sort as the lowest values, so they come first in an ascending order.
    case SQL_NULL_COLLATION: return u16(SQL_NC_LOW);
    case SQL_CONCAT_NULL_BEHAVIOR: return u16(SQL_CB_NULL);
    case SQL_CORRELATION_NAME: return u16(SQL_CN_ANY);
    case SQL_NON_NULLABLE_COLUMNS: return u16(SQL_NNC_NULL);
    case SQL_FILE_USAGE: return u16(SQL_FILE_TABLE);
    case SQL_GROUP_BY: return u16(SQL_GB_GROUP_BY_CONTAINS_SELECT);
    case SQL_CATALOG_LOCATION: return u16(0);
    case SQL_CATALOG_USAGE:
    case SQL_SCHEMA_USAGE: return u32(0);
    // Right and full outer joins are left out of this mask, so applications that check it will not
    // send them.
    case SQL_OJ_CAPABILITIES: return u32(SQL_OJ_LEFT | SQL_OJ_NESTED | SQL_OJ_NOT_ORDERED | SQL_OJ_INNER | SQL_OJ_ALL_COMPARISON_OPS);
    case SQL_SUBQUERIES: return u32(SQL_SQ_CORRELATED_SUBQUERIES | SQL_SQ_COMPARISON | SQL_SQ_EXISTS | SQL_SQ_IN | SQL_SQ_QUANTIFIED);
    case SQL_UNION: return u32(SQL_U_UNION | SQL_U_UNION_ALL);
    case SQL_STRING_FUNCTIONS:
      // Each bit invites applications to use that function in {fn ...} escapes, so a bit belongs
      // here only if the function works.
      return u32(SQL_FN_STR_LENGTH | SQL_FN_STR_CHAR_LENGTH | SQL_FN_STR_CHARACTER_LENGTH | SQL_FN_STR_OCTET_LENGTH |
                 SQL_FN_STR_LCASE | SQL_FN_STR_UCASE | SQL_FN_STR_LTRIM | SQL_FN_STR_RTRIM | SQL_FN_STR_SUBSTRING |
                 SQL_FN_STR_REPLACE | SQL_FN_STR_LEFT | SQL_FN_STR_RIGHT | SQL_FN_STR_CONCAT | SQL_FN_STR_LOCATE |
                 SQL_FN_STR_LOCATE_2 | SQL_FN_STR_SPACE);
    case SQL_NUMERIC_FUNCTIONS:
      return u32(SQL_FN_NUM_ABS | SQL_FN_NUM_ROUND | SQL_FN_NUM_MOD | SQL_FN_NUM_TRUNCATE | SQL_FN_NUM_CEILING |
                 SQL_FN_NUM_FLOOR);
    case SQL_TIMEDATE_FUNCTIONS:
      return u32(SQL_FN_TD_NOW | SQL_FN_TD_CURDATE | SQL_FN_TD_CURTIME | SQL_FN_TD_CURRENT_DATE | SQL_FN_TD_CURRENT_TIME |
                 SQL_FN_TD_CURRENT_TIMESTAMP | SQL_FN_TD_YEAR | SQL_FN_TD_MONTH | SQL_FN_TD_DAYOFMONTH |
                 SQL_FN_TD_DAYOFYEAR | SQL_FN_TD_DAYOFWEEK | SQL_FN_TD_HOUR | SQL_FN_TD_MINUTE | SQL_FN_TD_SECOND);
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_CONVERT_FUNCTIONS:
    case SQL_TIMEDATE_ADD_INTERVALS:
    case SQL_TIMEDATE_DIFF_INTERVALS: return u32(0);
    case SQL_CONVERT_BIGINT: case SQL_CONVERT_BINARY: case SQL_CONVERT_BIT: case SQL_CONVERT_CHAR:
    case SQL_CONVERT_DATE: case SQL_CONVERT_DECIMAL: case SQL_CONVERT_DOUBLE: case SQL_CONVERT_FLOAT:
    case SQL_CONVERT_INTEGER: case SQL_CONVERT_LONGVARCHAR: case SQL_CONVERT_NUMERIC: case SQL_CONVERT_REAL:
    case SQL_CONVERT_SMALLINT: case SQL_CONVERT_TIME: case SQL_CONVERT_TIMESTAMP: case SQL_CONVERT_TINYINT:
    case SQL_CONVERT_VARBINARY: case SQL_CONVERT_VARCHAR: case SQL_CONVERT_LONGVARBINARY:
      // Zero for every source type means that no conversions through the CONVERT function are
      // offered, matching SQL_CONVERT_FUNCTIONS above.
      return u32(0);
    case SQL_AGGREGATE_FUNCTIONS: return u32(SQL_AF_ALL | SQL_AF_AVG | SQL_AF_COUNT | SQL_AF_DISTINCT | SQL_AF_MAX | SQL_AF_MIN | SQL_AF_SUM);
    case SQL_SQL92_PREDICATES: return u32(SQL_SP_BETWEEN | SQL_SP_COMPARISON | SQL_SP_EXISTS | SQL_SP_IN | SQL_SP_ISNOTNULL | SQL_SP_ISNULL | SQL_SP_LIKE);
    case SQL_SQL92_RELATIONAL_JOIN_OPERATORS: return u32(SQL_SRJO_CROSS_JOIN | SQL_SRJO_INNER_JOIN | SQL_SRJO_LEFT_OUTER_JOIN | SQL_SRJO_NATURAL_JOIN);
    case SQL_DATETIME_LITERALS: return u32(0);
    // Zero tells applications not to offer creating, altering or dropping tables, views and
    // indexes.
    case SQL_DDL_INDEX: case SQL_DROP_TABLE: case SQL_DROP_VIEW: case SQL_CREATE_TABLE: case SQL_CREATE_VIEW:
    case SQL_ALTER_TABLE: case SQL_INDEX_KEYWORDS:
      return u32(0);
    // Follows the same readOnly test as SQL_DATA_SOURCE_READ_ONLY and SQL_TXN_CAPABLE, so the
    // three answers agree.
    case SQL_INSERT_STATEMENT: return u32(readOnly ? 0 : SQL_IS_INSERT_LITERALS | SQL_IS_INSERT_SEARCHED | SQL_IS_SELECT_INTO);
    default:
      conn->Error("HY096", "Information type out of range: " + std::to_string(InfoType));
      return SQL_ERROR;
  }
}

}  // extern "C"
