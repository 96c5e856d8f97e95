#pragma once
// The table reader of one workbook sheet. Every column is named by its
// letters and is a text; every cell reads as the text the spreadsheet
// application displays for it. The sheet's texts are read in one go when it
// is selected (the sheet is measured then as well), so the grid and the
// record building never wait for the office cell by cell; later changes of
// the sheet are not seen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/db/TableReader.h"
#include "desktop/db/workbook/ExcelSheets.h"

namespace tavrin {

class CExcelSheetReader : public CTableReader {
 public:
  // Longest text a record holds whole; a longer one is cut to one less.
  static constexpr size_t kLongestCellText = 32767;
  static constexpr size_t kCutCellText = 32766;

  ~CExcelSheetReader() override = default;

  // 1 when the collection holds a sheet of exactly that name (case
  // sensitive) and its texts could be read: it becomes the reader's sheet,
  // with rowCount x columnCount cells counted from A1 to the last used one.
  // 0 otherwise, and the reader then holds no sheet.
  int SelectSheet(const std::shared_ptr<CExcelSheets>& sheets, const std::string& name);
  // Lets go of the sheet; the reader is empty again.
  void Close();
  // Writes rows x columns values (row order) into the sheet from A1, after
  // clearing A1 up to one column past the measured columns and down to the
  // measured rows. Each value reads as if typed in. 1 on success. The
  // workbook keeps the values when it was opened writable (saved on close).
  int WriteBlock(const std::vector<std::string>& values, int32_t rows, int16_t columns);

  int16_t GetColumnCount() override { return columnCount; }
  int32_t GetRowCount() override { return rowCount; }
  std::string GetColumnName(int16_t column) override;
  int16_t GetColumnType(int16_t column) override;
  int16_t GetColumnSize(int16_t column) override;
  int16_t GetColumnDecimals(int16_t) override { return 0; }
  std::string GetValueText(int32_t row, int16_t column) override;
  uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) override;

  // The reason behind the last failure.
  const std::string& LastError() const { return lastError_; }

  std::shared_ptr<CExcelSheets> worksheet;  // the collection of the selected sheet
  int16_t columnCount = 0;
  int32_t rowCount = 0;
  uint32_t sheetSelected = 0;

 private:
  // Reads the texts of sheetIndex_ into the cell table, cut or padded to
  // rows x columns cells.
  bool LoadTexts(int32_t rows, int32_t columns);
  const char* Cell(int32_t row, int16_t column) const;

  int32_t sheetIndex_ = -1;
  int32_t storedColumns_ = 0;  // columns of the cell table
  std::string texts_;          // every cell's text, NUL-ended, row order
  std::vector<size_t> starts_;  // where each cell's text begins in texts_
  std::string lastError_;
};

}  // namespace tavrin
