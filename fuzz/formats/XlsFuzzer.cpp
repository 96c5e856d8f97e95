// Reads arbitrary bytes as an .xls workbook: the container, the globals, every
// sheet's cells and every table built from them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "odbc-driver/formats/xls/XlsTableBuilder.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tavrin::XlsOpenResult opened = tavrin::CXlsWorkbook::Open(bytes);
  if (!opened.workbook) return 0;
  const tavrin::CXlsWorkbook& book = *opened.workbook;
  // A table spans its block densely; a few cells far apart would make a
  // legitimately huge table, which only tests the allocator. Such blocks are
  // read as cells but not built.
  constexpr std::uint64_t kMaxCells = 1u << 18;
  for (std::size_t s = 0; s < book.GetSheets().size(); ++s) {
    tavrin::XlsCellsResult cells = book.ReadSheetCells(s);
    tavrin::XlsCellRange range = tavrin::UsedRange(cells.cells);
    std::uint64_t area = range.empty ? 0
                                     : std::uint64_t{range.lastRow - range.firstRow + 1} *
                                           std::uint64_t{static_cast<unsigned>(range.lastCol - range.firstCol) + 1};
    if (area > kMaxCells) continue;
    (void)tavrin::BuildXlsTable(cells.cells, range, book.Uses1904DateSystem());
    for (const auto& name : book.GetNamedRanges())
      if (name.sheet == s) (void)book.ReadTable(name.name);
  }
  return 0;
}
