// Feeds arbitrary bytes to the table-database reader: a damaged, truncated or
// lying file must never crash or read out of bounds, whatever its field
// table, records and source block claim.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "desktop/handheld/PdbTableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tavrin-fuzz-table-" + std::to_string(getpid()) + ".pdb";
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  } else {
    return 0;
  }
  tavrin::CPdbTableFile file;
  if (!file.Open(path)) return 0;
  const int32_t rows = file.GetRowCount();
  const int16_t columns = file.GetColumnCount();
  for (int16_t column = -1; column <= columns && column < 64; ++column) {
    file.GetColumnName(column);
    file.GetColumnType(column);
    file.GetColumnSize(column);
    file.GetColumnDecimals(column);
  }
  for (int32_t row = 0; row <= rows && row < 32; ++row) {
    if (!file.SelectRow(row)) continue;
    for (int16_t column = -1; column <= columns && column < 64; ++column) {
      file.GetValueText(row, column);
      file.ValueText(file.GetCurrentRecordOffset(), column, tavrin::ValueTextMode::Transfer);
    }
  }
  file.ReadSourceBlock();
  return 0;
}
