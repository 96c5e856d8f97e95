#include "desktop/db/DataSourceRegistry.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <utility>

namespace tavrin {
namespace {

std::vector<std::pair<std::string, std::string>> SplitAttributes(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(';', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(begin, end - begin);
    if (!part.empty()) {
      const size_t equals = part.find('=');
      if (equals == std::string_view::npos) {
        pairs.emplace_back(std::string(part), std::string());
      } else {
        pairs.emplace_back(std::string(part.substr(0, equals)), std::string(part.substr(equals + 1)));
      }
    }
    begin = end + 1;
  }
  return pairs;
}

std::string DataSourceName(const std::string& attributes) {
  for (const auto& [key, value] : SplitAttributes(attributes)) {
    if (key == "DSN") return value;
  }
  return std::string();
}

}  // namespace

std::string ToInstallerAttributes(std::string_view semicolonText) {
  std::string result;
  for (const auto& [key, value] : SplitAttributes(semicolonText)) {
    result += key + "=" + value;
    result.push_back('\0');
  }
  result.push_back('\0');
  if (result.size() == 1) result.push_back('\0');
  return result;
}

bool RegisterUserDataSource(const std::string& driverName, const std::string& attributes) {
  // A data source without a driver would only shadow a real one of the name.
  if (driverName.empty()) return false;
  const std::string installerText = ToInstallerAttributes(attributes);
  if (SQLConfigDataSource(nullptr, ODBC_ADD_DSN, driverName.c_str(), installerText.c_str())) return true;

  const std::string name = DataSourceName(attributes);
  if (name.empty()) return false;
  UWORD previousMode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&previousMode);
  SQLSetConfigMode(ODBC_USER_DSN);
  bool written = SQLWriteDSNToIni(name.c_str(), driverName.c_str());
  for (const auto& [key, value] : SplitAttributes(attributes)) {
    if (!written) break;
    if (key == "DSN" || key == "PWD" || key == "Driver") continue;
    written = SQLWritePrivateProfileString(name.c_str(), key.c_str(), value.c_str(), "ODBC.INI");
  }
  SQLSetConfigMode(previousMode);
  return written;
}

bool RemoveUserDataSource(const std::string& driverName, const std::string& attributes) {
  const std::string installerText = ToInstallerAttributes(attributes);
  if (SQLConfigDataSource(nullptr, ODBC_REMOVE_DSN, driverName.c_str(), installerText.c_str())) return true;
  const std::string name = DataSourceName(attributes);
  if (name.empty()) return false;
  UWORD previousMode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&previousMode);
  SQLSetConfigMode(ODBC_USER_DSN);
  const bool removed = SQLRemoveDSNFromIni(name.c_str());
  SQLSetConfigMode(previousMode);
  return removed;
}

std::vector<DataSourceEntry> ListDataSources() {
  std::vector<DataSourceEntry> entries;
  SQLHENV environment = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return entries;
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[255];
  SQLCHAR description[255];
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    name[0] = 0;
    description[0] = 0;
    const SQLRETURN result = SQLDataSources(environment, direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength);
    if (result != SQL_SUCCESS) break;
    entries.push_back({reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(description)});
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return entries;
}

}  // namespace tavrin
