/*
 * Lists the data sources by walking the driver manager's table on a temporary ODBC environment,
 * which is freed before the list is returned. If no environment can be allocated, the list is
 * empty.
 */
#include "desktop/db/DataSourceRegistry.h"

#include <sql.h>
#include <sqlext.h>

namespace tavrin {

std::vector<DataSourceEntry> ListDataSources() {
  std::vector<DataSourceEntry> entries;
  SQLHENV environment = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return entries;
  // The version must be declared before SQLDataSources is called; the driver manager otherwise
  // refuses the call as out of sequence.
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
    // Asking for SQL_FETCH_FIRST again would restart the list at its first entry and the loop
    // would not end.
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return entries;
}

}  // namespace tavrin
