#pragma once
// One query on the program's connection, behind the table-reader interface:
// columns described, rows counted, any row made current by an absolute
// fetch, each value of the current row rendered as display text.
#include <sql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/TableReader.h"

namespace tavrin {

struct CAppContext;

// Longest column size a reader reports.
inline constexpr uint16_t kMaxColumnSize = 32766;

class COdbcResultSet : public CTableReader {
 public:
  explicit COdbcResultSet(CAppContext& context);
  ~COdbcResultSet() override;
  COdbcResultSet(const COdbcResultSet&) = delete;
  COdbcResultSet& operator=(const COdbcResultSet&) = delete;

  int16_t GetColumnCount() override;
  int32_t GetRowCount() override;
  std::string GetColumnName(int16_t column) override;
  int16_t GetColumnType(int16_t column) override;
  int16_t GetColumnSize(int16_t column) override;
  int16_t GetColumnDecimals(int16_t column) override;
  // Text of a column of the current row (the row argument is ignored): at
  // most 999 bytes of a text, "Not Supported" for an unsupported column,
  // empty for a missing value.
  std::string GetValueText(int32_t row, int16_t column) override;
  // The plain result set builds no records.
  uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) override;
  bool SelectRow(int32_t row) override;

  // Executes query on the connection: 1 when it ran (also when its columns
  // could not be described, then with no rows counted), 0 when the source
  // refused it (ReportStatementError then says why). Sets the context's
  // hasUnsupportedColumn when a column has a type without a C type.
  virtual int Open(SQLHDBC connection, const std::string& query);
  // Closes the cursor and frees the statement.
  virtual void Close();
  // The statement report of the last failure (the renaming hint included).
  std::string ReportStatementError() const;

  bool IsOpen() const { return isOpen != 0; }
  SQLHSTMT GetStatementHandle() const { return statement; }
  int16_t GetLastResult() const { return lastResult; }

 protected:
  bool DescribeColumns();
  bool CountRows(SQLHDBC connection, const std::string& query);
  void CountRowsByScrolling();
  // Moves the cursor to row (from 0). A row right after the current one is
  // fetched forward: some drivers pay for an absolute fetch by the row's
  // position (MariaDB Connector/ODBC walks its row list), and the row is the
  // same.
  bool FetchRow(int32_t row);
  void FreeStatement();

  static constexpr int32_t kUnknownRow = -2;

  CAppContext& context_;
  int16_t lastResult = 0;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  int16_t columnCount = 0;
  int32_t rowCount = 0;
  std::vector<uint16_t> columnTypes;
  std::vector<uint16_t> columnSizes;
  std::vector<uint16_t> columnDecimals;
  // The column sizes as the driver described them, uncut.
  std::vector<SQLULEN> describedSizes;
  uint32_t isOpen = 0;
  char valueBuffer[1000] = {};
  // Row the cursor stands on: -1 before the first, kUnknownRow when a fetch
  // failed or the cursor was moved elsewhere.
  int32_t currentRow = kUnknownRow;
  // Last column GetValueText read since the row was fetched; -1 for none.
  int16_t lastColumnRead = -1;
};

}  // namespace tavrin
