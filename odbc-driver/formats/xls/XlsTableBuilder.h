#pragma once
// Turns a block of sheet cells into a table: the first row names the
// columns, the rows below are the data, and each column's SQL type follows
// from its cells.
#include <cstdint>
#include <vector>

#include "odbc-driver/formats/TableModel.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"

namespace tavrin {

struct XlsCellRange {
  std::uint32_t firstRow = 0, lastRow = 0;
  std::uint16_t firstCol = 0, lastCol = 0;
  bool empty = true;
};

// The smallest block holding every cell.
XlsCellRange UsedRange(const std::vector<XlsCell>& cells);

// `cells` sorted by row and column. A block without cells gives one text column "F1".
FileTable BuildXlsTable(const std::vector<XlsCell>& cells, const XlsCellRange& range, bool dateSystem1904);

// A date cell's value; false when the number is no date of years 1 to 9999.
bool XlsSerialToDateTime(double serial, bool dateSystem1904, FileDateTime& out);

// A number as text: the shortest of up to 15 significant digits ("12.5", "1e+20").
std::string XlsNumberText(double value);

}  // namespace tavrin
