#include "desktop/db/OdbcConnection.h"

#include <sqlext.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/DataSourceRegistry.h"
#include "desktop/db/DesktopDriver.h"
#include "desktop/db/DriverConnectString.h"
#include "desktop/db/ErrorReports.h"
#include "desktop/db/OdbcDiagnostics.h"
#include "desktop/db/ServerTimeouts.h"
#include "platform/Paths.h"

namespace tavrin {
namespace {

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

SQLCHAR* Text(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

bool DriverDescriptionContains(const std::string& name, const std::string& word) {
  for (const DataSourceEntry& entry : ListDataSources()) {
    if (entry.name == name && entry.description.find(word) != std::string::npos) return true;
  }
  return false;
}

// The database the connection works in; empty when the driver does not say.
std::string CurrentCatalog(SQLHDBC connection) {
  SQLCHAR name[256] = {};
  SQLINTEGER length = 0;
  const SQLRETURN result = SQLGetConnectAttr(connection, SQL_ATTR_CURRENT_CATALOG, name, sizeof name - 1, &length);
  if (!Succeeded(result) || length <= 0) return std::string();
  const size_t bytes = std::min<size_t>(static_cast<size_t>(length), sizeof name - 1);
  return std::string(reinterpret_cast<const char*>(name), bytes);
}

// A name wrapped in the quote (or in double quotes) without them, the
// doubled quotes inside made single; any other text as it stands.
std::string UnquotedName(const std::string& name, char quote) {
  for (const char q : {quote, '"'}) {
    if (q == 0 || name.size() < 2 || name.front() != q || name.back() != q) continue;
    std::string inner;
    bool wellFormed = true;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
      inner.push_back(name[i]);
      if (name[i] != q) continue;
      if (i + 2 < name.size() && name[i + 1] == q) {
        ++i;
      } else {
        wellFormed = false;
        break;
      }
    }
    if (wellFormed) return inner;
  }
  return name;
}

// A data source name that goes into a connection string as it stands: not
// every driver reads a braced DSN value, so a name with a character that
// could end it or start a key is connected by name instead.
bool IsPlainDataSourceName(const std::string& name) {
  return !name.empty() && name.find_first_of("[]{}(),;?*=!@\\") == std::string::npos &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool IsOneFileKind(uint8_t fileType) { return fileType == kSourceAccess || fileType == kSourceExcelOdbc; }

// Why a desktop file's location, user or password cannot be connected to, or
// empty when it can. The location is already absolute and normal.
std::string RefusalOfFileSource(const std::string& dataSourceName, uint8_t fileType, const std::string& location,
                                const std::string& user, const std::string& password) {
  if (location.empty() || !CanBraceConnectValue(user) || !CanBraceConnectValue(password)) return kUnusableSourceText;
  // The connection text is stored in the handheld file and taken apart
  // again on a restore: what cannot be read back as the same location and
  // user would restore into another table.
  const std::string stored = MakeFileConnectText(dataSourceName, location, user);
  if (GetConnectDatabasePath(stored) != location || GetConnectUser(stored) != user) return kUnstorableSourceText;
  struct stat info {};
  if (::stat(location.c_str(), &info) == 0) {
    // A special file (a pipe, a device) would block or never end.
    if (IsOneFileKind(fileType) && !S_ISREG(info.st_mode))
      return "\"" + location + "\" is not a regular file; only regular files can be opened.";
    if (!IsOneFileKind(fileType) && !S_ISDIR(info.st_mode)) return "\"" + location + "\" is not a folder.";
  }
  return std::string();
}

}  // namespace

std::string DriverNameForFileType(uint8_t fileType) {
  switch (fileType) {
    case 1:
      return "Microsoft Access Driver (*.mdb)";
    case 2:
      return "Microsoft Excel Driver (*.xls)";
    case 3:
      return "Microsoft dBase Driver (*.dbf)";
    case 4:
    case 5:
      return "Microsoft Text Driver (*.txt; *.csv)";
    default:
      return std::string();
  }
}

std::string MakeFileConnectText(const std::string& dataSourceName, const std::string& location,
                                const std::string& user) {
  return "DSN=" + dataSourceName + ";DBQ=" + location + ";UID=" + user + ";PWD=";
}

COdbcConnection::COdbcConnection(CAppContext& context) : context_(context) {
  lastResult = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  if (!Succeeded(lastResult)) environment = SQL_NULL_HENV;
  if (environment != SQL_NULL_HENV) {
    lastResult = SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                               SQL_IS_INTEGER);
    lastResult = SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    if (!Succeeded(lastResult)) connection = SQL_NULL_HDBC;
  }
  if (connection != SQL_NULL_HDBC) {
    lastResult = SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kConnectTimeoutSeconds)),
                                   SQL_IS_UINTEGER);
  }
}

COdbcConnection::~COdbcConnection() {
  if (connected) Disconnect();
  if (connection != SQL_NULL_HDBC) {
    lastResult = SQLFreeHandle(SQL_HANDLE_DBC, connection);
    connection = SQL_NULL_HDBC;
  }
  if (environment != SQL_NULL_HENV) {
    lastResult = SQLFreeHandle(SQL_HANDLE_ENV, environment);
    environment = SQL_NULL_HENV;
  }
}

int COdbcConnection::Connect(const std::string& dataSourceName, uint8_t newFileType, const std::string& location,
                             const std::string& user, const std::string& password, std::string* errorText) {
  context_.sourceIsMySql = 0;
  if (connected) Disconnect();
  if (connection == SQL_NULL_HDBC) {
    if (errorText) *errorText = ReportConnectError(SQL_HANDLE_DBC, connection);
    return 0;
  }
  if (newFileType != 0) {
    const std::string absolute = AbsoluteNormalPath(location);
    const std::string refusal = RefusalOfFileSource(dataSourceName, newFileType, absolute, user, password);
    if (!refusal.empty()) {
      if (errorText) *errorText = refusal;
      return 0;
    }
    DesktopDriverChoice driver;
    std::string missingDriver;
    if (!FindDesktopDriver(newFileType, ProgramFolder(), driver, missingDriver)) {
      if (errorText) *errorText = missingDriver;
      return 0;
    }
    // A driver connection string, every value braced: nothing is written
    // into any ODBC configuration, and instances never share a data source.
    std::vector<std::pair<std::string, std::string>> pairs = {{"DRIVER", driver.driver}};
    if (!driver.fileKind.empty()) pairs.emplace_back("FileKind", driver.fileKind);
    pairs.emplace_back("DBQ", absolute);
    pairs.emplace_back("UID", user);
    pairs.emplace_back("PWD", password);
    const std::string connectString = MakeDriverConnectString(pairs);
    connectText = MakeFileConnectText(dataSourceName, absolute, user);
    lastResult = SQLDriverConnect(connection, nullptr, Text(connectString), SQL_NTS, nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  } else {
    connectText = location;
    if (UsesMySqlFamilyDriver(location) && IsPlainDataSourceName(location) && CanBraceConnectValue(user) &&
        CanBraceConnectValue(password)) {
      // These drivers ignore the login time-out: their own time-outs go in a
      // connection string over the data source (the user and password only
      // when given, so that the data source's own still count).
      std::string connectString = "DSN=" + location;
      if (!user.empty()) connectString += ";UID=" + BraceConnectValue(user);
      if (!password.empty()) connectString += ";PWD=" + BraceConnectValue(password);
      connectString += ";" + MakeDriverConnectString(MySqlFamilyTimeoutKeys());
      lastResult = SQLDriverConnect(connection, nullptr, Text(connectString), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    } else {
      lastResult = SQLConnect(connection, Text(location), SQL_NTS, Text(user), SQL_NTS, Text(password), SQL_NTS);
    }
  }
  if (!Succeeded(lastResult)) {
    if (errorText) {
      *errorText = ReportConnectError(SQL_HANDLE_DBC, connection);
      const OdbcDiagRecord record = ReadFirstDiagRecord(SQL_HANDLE_DBC, connection);
      const std::string hint = ServerSilenceHint(record.state, record.message);
      if (!hint.empty()) *errorText += "\n\n" + hint;
    }
    connected = 0;
    return 0;
  }
  dialect_ = DecideSourceDialect(
      AskDialectFacts(connection, newFileType == 0 && IsMySqlDataSource(location)));
  if (dialect_.mysqlFamily) context_.sourceIsMySql = 1;
  fileType = newFileType;
  connected = 1;
  return 1;
}

void COdbcConnection::Disconnect() {
  if (connection != SQL_NULL_HDBC) lastResult = SQLDisconnect(connection);
  connected = 0;
  dialect_ = SourceDialect();
}

std::vector<std::string> COdbcConnection::ListTables(bool includeAll) {
  std::vector<std::string> names;
  catalogNotice_.clear();
  const char* types = fileType == 2 && includeAll ? "TABLE,VIEW,SYSTEM TABLE" : "TABLE";
  SQLHSTMT statement = SQL_NULL_HSTMT;
  lastResult = SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
  if (!Succeeded(lastResult)) return names;
  SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), SQL_IS_INTEGER);
  SQLSetStmtAttr(statement, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), SQL_IS_INTEGER);
  // MariaDB and MySQL drivers list the tables of every database of the
  // server when no catalog is named; the user means the connected one.
  std::string catalog = dialect_.mysqlFamily ? CurrentCatalog(connection) : std::string();
  lastResult = SQLTables(statement, catalog.empty() ? nullptr : Text(catalog), catalog.empty() ? 0 : SQL_NTS, nullptr,
                         0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>(types)), SQL_NTS);
  if (lastResult == SQL_SUCCESS_WITH_INFO) {
    const OdbcDiagRecord notice = ReadFirstDiagRecord(SQL_HANDLE_STMT, statement);
    if (notice.state == "01000") catalogNotice_ = notice.message;
  }
  if (Succeeded(lastResult)) {
    SQLCHAR name[256] = {};
    SQLLEN length = 0;
    SQLBindCol(statement, 3, SQL_C_CHAR, name, sizeof name, &length);
    for (SQLLEN position = 1;; ++position) {
      name[0] = 0;
      lastResult = SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, position);
      if (!Succeeded(lastResult)) break;
      names.emplace_back(length == SQL_NULL_DATA ? "" : reinterpret_cast<const char*>(name));
    }
  }
  SQLCloseCursor(statement);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return names;
}

namespace {

// The name with the driver's search-pattern escape before each '_', '%' and
// escape character; the name as it is when the driver has no escape.
std::string EscapedSearchPattern(SQLHDBC connection, const std::string& name) {
  SQLCHAR escape[8] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length)) ||
      escape[0] == 0) {
    return name;
  }
  const std::string mark(reinterpret_cast<const char*>(escape));
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '_' || name[i] == '%' || name.compare(i, mark.size(), mark) == 0) out += mark;
    out += name[i];
  }
  return out;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

int COdbcConnection::ListColumns(std::string& tableName, std::vector<std::string>& names,
                                 std::vector<int16_t>& sqlTypes) {
  names.clear();
  sqlTypes.clear();
  tableName = UnquotedName(tableName, dialect_.quoting.quote);
  SQLHSTMT statement = SQL_NULL_HSTMT;
  lastResult = SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
  if (!Succeeded(lastResult)) return 0;
  SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), SQL_IS_INTEGER);
  SQLSetStmtAttr(statement, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), SQL_IS_INTEGER);
  // The table argument of SQLColumns is a search pattern: '_' and '%' in a
  // real name (order_items) would also match other tables (orderXitems),
  // whose columns would join the list. They go in escaped, and only rows of
  // the table itself are kept, for drivers that ignore the escape.
  std::string pattern = EscapedSearchPattern(connection, tableName);
  lastResult = SQLColumns(statement, nullptr, 0, nullptr, 0, Text(pattern), SQL_NTS, nullptr, 0);
  if (Succeeded(lastResult)) {
    SQLCHAR table[260] = {};
    SQLCHAR name[260] = {};
    SQLSMALLINT type = 0;
    SQLLEN tableLength = 0;
    SQLLEN nameLength = 0;
    SQLLEN typeLength = 0;
    SQLBindCol(statement, 3, SQL_C_CHAR, table, sizeof table, &tableLength);
    SQLBindCol(statement, 4, SQL_C_CHAR, name, sizeof name, &nameLength);
    SQLBindCol(statement, 5, SQL_C_SSHORT, &type, 0, &typeLength);
    for (;;) {
      table[0] = 0;
      name[0] = 0;
      type = 0;
      lastResult = SQLFetch(statement);
      if (!Succeeded(lastResult)) break;
      if (tableLength != SQL_NULL_DATA && !SameNameIgnoringCase(reinterpret_cast<const char*>(table), tableName))
        continue;
      names.emplace_back(nameLength == SQL_NULL_DATA ? "" : reinterpret_cast<const char*>(name));
      sqlTypes.push_back(type);
    }
  }
  SQLCloseCursor(statement);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return static_cast<int>(names.size());
}

std::vector<std::string> COdbcConnection::ListDataSourceNames() {
  std::vector<std::string> names;
  for (DataSourceEntry& entry : ListDataSources()) names.push_back(std::move(entry.name));
  return names;
}

bool COdbcConnection::IsMySqlDataSource(const std::string& name) { return DriverDescriptionContains(name, "MySQL"); }

bool COdbcConnection::IsFoxProDataSource(const std::string& name) { return DriverDescriptionContains(name, "FoxPro"); }

}  // namespace tavrin
