/*
 * Measures how long ODBC takes to describe table columns and prints the outcome. TimeColumns
 * gathers one time per kept run into a CatalogFigures, and PrintCatalog reduces those to a median
 * and a minimum set against an aim. A failed connection or a failed SQLColumns clears the ok flag,
 * which both ends the loop and makes the printer show FAILED instead of numbers.
 */
#include "bench/catalog/CatalogRun.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tavrin::bench {

CatalogFigures TimeColumns(const std::string& connect, const std::string& table, int runs) {
  CatalogFigures figures;
  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  figures.ok = true;
  // Counts from 0 to runs inclusive: runs = 7 makes eight connections and keeps seven times.
  for (int run = 0; run <= runs && figures.ok; ++run) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      SQLCHAR state[6] = {}, message[512] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, message, sizeof message, &length);
      std::fprintf(stderr, "cannot connect (%s): %s\n", state, message);
      figures.ok = false;
    } else {
      SQLHSTMT stmt = SQL_NULL_HSTMT;
      SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
      // The clock starts once the connection stands, so connecting is not part of the figure.
      const auto start = std::chrono::steady_clock::now();
      // A null table name means no restriction in ODBC, which is how an empty name comes to cover
      // all tables.
      rc = SQLColumns(stmt, nullptr, 0, nullptr, 0, table.empty() ? nullptr : (SQLCHAR*)table.c_str(),
                      table.empty() ? 0 : SQL_NTS, nullptr, 0);
      long rows = 0;
      char name[256];
      SQLLEN length = 0;
      while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLFetch(stmt))) {
        // Column 4 of the SQLColumns result is COLUMN_NAME; it is read so that the driver has to
        // deliver data, and the text itself is dropped.
        SQLGetData(stmt, 4, SQL_C_CHAR, name, sizeof name, &length);
        ++rows;
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!SQL_SUCCEEDED(rc)) {
        std::fprintf(stderr, "SQLColumns failed\n");
        figures.ok = false;
      }
      if (run > 0) figures.milliseconds.push_back(ms);  // the first run warms the page cache
      figures.rows = rows;
      // ODBC wants this order: statement freed, connection closed, then its handle freed. After a
      // failed connect only the handle is left to free.
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return figures;
}

void PrintCatalog(const std::string& title, const CatalogFigures& figures, double aimMs) {
  std::printf("== %s\n", title.c_str());
  if (!figures.ok || figures.milliseconds.empty()) {
    std::printf("FAILED: see the messages above\n");
    return;
  }
  std::vector<double> sorted = figures.milliseconds;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < figures.milliseconds.size(); ++i)
    std::printf("  run %zu: %.2f ms\n", i + 1, figures.milliseconds[i]);
  // With an even count this takes the upper of the two middle values: of 8 times, the fifth
  // smallest.
  const double median = sorted[sorted.size() / 2];
  std::printf("SQLColumns and fetching its %ld rows: median %.2f ms, min %.2f ms (aim <= %.0f ms): %s\n", figures.rows,
              median, sorted.front(), aimMs, median <= aimMs ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace tavrin::bench
