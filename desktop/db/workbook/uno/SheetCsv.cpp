/*
 * Splits CSV text in one pass into a fixed grid of cells, then joins the grid into one
 * NUL-separated block. Two lambdas share the row, the column and the field being built, and the
 * grid is sized beforehand, so cells the text lacks stay empty.
 */
#include "desktop/db/workbook/uno/SheetCsv.h"

#include <vector>

namespace tavrin::office {

std::string PackCsvCells(std::string_view csv, int32_t rows, int32_t columns) {
  std::vector<std::string> cells(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  int32_t row = 0;
  int32_t column = 0;
  std::string field;
  size_t i = 0;
  auto endField = [&]() {
    // With 3 columns, row 1 and column 2 land at index 5. The column is counted even past the
    // edge, where the text is dropped.
    if (row < rows && column < columns) cells[static_cast<size_t>(row) * columns + column] = std::move(field);
    field.clear();
    ++column;
  };
  auto endRow = [&]() {
    endField();
    ++row;
    column = 0;
  };
  bool rowHasText = false;  // a line was started (a last line break ends no extra row)
  while (i < csv.size() && row < rows) {
    const char c = csv[i];
    if (c == '"') {
      // Quoted field: up to the quote that is not doubled.
      ++i;
      while (i < csv.size()) {
        if (csv[i] == '"') {
          if (i + 1 < csv.size() && csv[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += csv[i++];
      }
      rowHasText = true;
    } else if (c == ',') {
      endField();
      ++i;
      rowHasText = true;
    } else if (c == '\n' || (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n')) {
      endRow();
      i += c == '\r' ? 2 : 1;
      rowHasText = false;
    } else {
      field += c;
      ++i;
      rowHasText = true;
    }
  }
  // Stores a last row that has no line break: "a,b" ends here, while "a,b\n" was already finished
  // in the loop.
  if (rowHasText && row < rows) endRow();

  std::string packed;
  size_t total = 0;
  for (const std::string& cell : cells) total += cell.size() + 1;
  packed.reserve(total);
  for (const std::string& cell : cells) {
    packed += cell;
    packed += '\0';
  }
  return packed;
}

}  // namespace tavrin::office
