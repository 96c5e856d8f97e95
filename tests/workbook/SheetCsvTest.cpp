// The sheet export is read back into a block of cells; quoting, line breaks
// inside cells and ragged rows must not shift any cell.
#include "desktop/db/workbook/uno/SheetCsv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::office {
namespace {

// Splits a packed block back into cells. Each text is followed by a zero byte, so the step is its
// size plus one; an empty cell is a lone zero byte and still yields an entry.
std::vector<std::string> Cells(const std::string& packed) {
  std::vector<std::string> cells;
  for (size_t at = 0; at < packed.size();) {
    cells.emplace_back(packed.c_str() + at);
    at += cells.back().size() + 1;
  }
  return cells;
}

TEST(SheetCsv, ReadsQuotedFieldsLineBreaksAndRaggedRows) {
  // The rows and columns are the block size asked for, not what the text contains. "a", then ",b",
  // asked for as 3 by 2, gives "a" and a padded cell, an empty cell and "b", then two empty cells
  // for the missing row. Line breaks inside quotes must come through unchanged, CR LF included.
  const struct {
    const char* name;
    std::string csv;
    int32_t rows;
    int32_t columns;
    std::vector<std::string> cells;
  } cases[] = {
      {"plain", "a,1\nb,2\n", 2, 2, {"a", "1", "b", "2"}},
      {"quoted separators and quotes", "\"x, y\",\"say \"\"hi\"\"\"\n", 1, 2, {"x, y", "say \"hi\""}},
      {"line breaks inside a cell", "\"one\ntwo\",\"a\r\nb\"\nc,d\n", 2, 2, {"one\ntwo", "a\r\nb", "c", "d"}},
      {"CR LF row ends", "a,b\r\nc,d\r\n", 2, 2, {"a", "b", "c", "d"}},
      {"no last line break", "a,b\nc,d", 2, 2, {"a", "b", "c", "d"}},
      {"short rows and missing rows padded", "a\n,b\n", 3, 2, {"a", "", "", "b", "", ""}},
      {"cells beyond the block dropped", "a,b,c\nd,e,f\ng,h,i\n", 2, 2, {"a", "b", "d", "e"}},
      {"empty quoted field", "\"\",x\n", 1, 2, {"", "x"}},
      {"empty export", "", 1, 1, {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cells(PackCsvCells(c.csv, c.rows, c.columns)), c.cells) << c.name;
  }
}

}  // namespace
}  // namespace tavrin::office
