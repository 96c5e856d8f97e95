#pragma once
// The rows of an executed query, held in one compact buffer so that any row
// can be reached in constant time (scrollable, static cursor).
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/CellValue.h"
#include "odbc-driver/SqlTypes.h"

namespace tavrin {

struct ResultColumn {
  std::string name;
  std::string tableName;   // base table of a plain column reference, else empty
  std::string baseName;    // column name in that table
  SqlTypeInfo type;
  bool nullable = true;
};

// One cell of a fetched row; text and bytes point into the result buffer.
struct CellView {
  CellValue::Kind kind = CellValue::Null;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string_view bytes;
};

class CResultSet {
 public:
  // Steps `stmt` to its end, keeping every row. False with the engine's
  // message when a step fails.
  bool Run(sqlite3_stmt* stmt, std::string& error);
  // Rows of a catalog result built by the driver itself.
  void SetColumns(std::vector<ResultColumn> columns) { columns_ = std::move(columns); }
  void AddRow(const std::vector<CellValue>& row);

  std::size_t RowCount() const { return rowStarts_.size(); }
  std::size_t ColumnCount() const { return columns_.size(); }
  const ResultColumn& Column(std::size_t i) const { return columns_[i]; }
  std::vector<ResultColumn>& Columns() { return columns_; }
  void GetRow(std::size_t row, std::vector<CellView>& cells) const;
  void Clear();
  // Keeps only the first `rows` rows.
  void Truncate(std::size_t rows) {
    if (rows < rowStarts_.size()) rowStarts_.resize(rows);
  }

 private:
  void InferTypes(const std::vector<bool>& declared);
  // Appends the row image in scratch_ to the chunks.
  void StoreRow();
  std::vector<ResultColumn> columns_;
  // Rows live in chunks of about a megabyte: growing one large buffer would
  // hold the old and the new copy at once.
  std::vector<std::string> chunks_;
  struct RowStart {
    std::uint32_t chunk, offset;
  };
  std::vector<RowStart> rowStarts_;
  std::string scratch_;
};

// Describes the columns of a prepared statement from their declared types
// (columns without one are VARCHAR until the rows show otherwise).
std::vector<ResultColumn> DescribeStatement(sqlite3_stmt* stmt, std::vector<bool>* declared = nullptr);

}  // namespace tavrin
