#pragma once
// Turns a block of sheet cells into a table: the first row names the
// columns, the rows below are the data, and each column's SQL type follows
// from its cells. The cells are read twice from a cursor (once to type the
// columns, once for the rows), so no sheet is held in memory as cells.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "odbc-driver/formats/TableModel.h"
#include "odbc-driver/formats/xls/XlsSheetCells.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"

namespace tavrin {

struct XlsCellRange {
  std::uint32_t firstRow = 0, lastRow = 0;
  std::uint16_t firstCol = 0, lastCol = 0;
  bool empty = true;
};

// The smallest block holding every cell.
XlsCellRange UsedRange(const std::vector<XlsCell>& cells);

// A table over the cells of a cursor, delivered one row at a time.
class CXlsTableRows {
 public:
  // A fresh cursor over the same cells each time it is called.
  using CursorFactory = std::function<std::unique_ptr<CXlsCellCursor>()>;
  struct Block {
    XlsCellRange range;
    bool clipToUsedRange = false;  // a named range may cover whole columns
  };
  // Reads the cells once to name and type the columns. Without a block the
  // table is the sheet's used range. nullptr with a message on a damaged
  // sheet; `unordered` is set (and nullptr returned) when the cursor's cells
  // are not one per position in row and column order.
  static std::unique_ptr<CXlsTableRows> Open(CursorFactory open, const std::optional<Block>& block,
                                             bool dateSystem1904, std::string& error, bool* unordered = nullptr);
  const std::vector<FileColumn>& Columns() const { return columns_; }
  // The next data row (one cell per column; null where the sheet has none
  // or holds an error value); false after the last row or on a damaged
  // sheet (Error()).
  bool Next(std::vector<FileCell>& row);
  const std::string& Error() const { return error_; }
  // Called once when the last row has been read.
  void SetFinishedHook(std::function<void()> hook) { finished_ = std::move(hook); }

 private:
  CXlsTableRows() = default;
  bool Finish();
  std::function<void()> finished_;
  XlsCellRange range_;  // header row first
  bool empty_ = true;
  bool dateSystem1904_ = false;
  std::vector<FileColumn> columns_;
  CursorFactory open_;
  std::unique_ptr<CXlsCellCursor> cursor_;
  XlsCell lookahead_;
  bool hasLookahead_ = false;
  std::uint32_t nextRow_ = 0;
  std::string error_;
};

// A cursor over cells held in a vector sorted by row and column, one per position.
class CXlsVectorCursor : public CXlsCellCursor {
 public:
  explicit CXlsVectorCursor(std::shared_ptr<const std::vector<XlsCell>> cells) : cells_(std::move(cells)) {}
  bool Next(XlsCell& cell) override {
    if (next_ >= cells_->size()) return false;
    cell = (*cells_)[next_++];
    return true;
  }
  const std::string& Error() const override { return error_; }

 private:
  std::shared_ptr<const std::vector<XlsCell>> cells_;
  std::size_t next_ = 0;
  std::string error_;
};

// `cells` sorted by row and column. A block without cells gives one text column "F1".
FileTable BuildXlsTable(const std::vector<XlsCell>& cells, const XlsCellRange& range, bool dateSystem1904);

// A date cell's value; false when the number is no date of years 1 to 9999.
bool XlsSerialToDateTime(double serial, bool dateSystem1904, FileDateTime& out);

// A number as text: the shortest of up to 15 significant digits ("12.5", "1e+20").
std::string XlsNumberText(double value);

// An elapsed time (a number of days) as hours, minutes and seconds, the
// hours counting whole days too: 1.5 gives "36:00:00".
std::string XlsElapsedText(double days);

}  // namespace tavrin
