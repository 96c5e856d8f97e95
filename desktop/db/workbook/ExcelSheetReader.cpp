#include "desktop/db/workbook/ExcelSheetReader.h"

#include <algorithm>
#include <cstring>

#include "container/ByteOrder.h"
#include "desktop/db/workbook/ColumnLetters.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

// The bound C type code of a character column.
constexpr int16_t kCharacterType = 1;
constexpr int16_t kColumnSize = 32766;
// Columns beyond this many cannot be counted by the interface.
constexpr int32_t kMostColumns = 32767;

}  // namespace

int CExcelSheetReader::SelectSheet(const std::shared_ptr<CExcelSheets>& sheets, const std::string& name) {
  Close();
  if (!sheets || !sheets->IsAttached()) {
    lastError_ = "The workbook is closed";
    return 0;
  }
  const int32_t count = sheets->Count(&lastError_);
  for (int32_t index = 0; index < count; ++index) {
    std::string sheetName;
    if (!sheets->Name(index, sheetName, &lastError_)) return 0;
    if (sheetName != name) continue;
    worksheet = sheets;
    sheetIndex_ = index;
    if (!LoadTexts(-1, -1)) {
      Close();
      return 0;
    }
    sheetSelected = 1;
    return 1;
  }
  if (count >= 0) lastError_ = "The workbook has no sheet named " + name;
  return 0;
}

bool CExcelSheetReader::LoadTexts(int32_t rows, int32_t columns) {
  int32_t readRows = 0;
  int32_t readColumns = 0;
  std::string texts;
  // The sheet in one export; should the office refuse that, cell by cell.
  if (!worksheet->ReadTexts(sheetIndex_, kTavrinReadBulk, readRows, readColumns, texts, &lastError_) &&
      !worksheet->ReadTexts(sheetIndex_, kTavrinReadCellByCell, readRows, readColumns, texts, &lastError_)) {
    return false;
  }
  if (rows < 0) {
    rows = readRows;
    columns = std::min(readColumns, kMostColumns);
  }
  // Where each text starts in what was read.
  std::vector<size_t> readStarts;
  readStarts.reserve(static_cast<size_t>(readRows) * readColumns);
  for (size_t at = 0; at < texts.size() && readStarts.size() < static_cast<size_t>(readRows) * readColumns;) {
    readStarts.push_back(at);
    at += std::strlen(texts.c_str() + at) + 1;
  }
  if (readStarts.size() < static_cast<size_t>(readRows) * readColumns) {
    lastError_ = "The office gave fewer cells than the sheet holds";
    return false;
  }
  if (rows == readRows && columns == readColumns) {
    texts_ = std::move(texts);
    starts_ = std::move(readStarts);
  } else {
    // Keep the measured size: cut what lies beyond, pad what is missing.
    texts_.clear();
    starts_.clear();
    for (int32_t row = 0; row < rows; ++row) {
      for (int32_t column = 0; column < columns; ++column) {
        starts_.push_back(texts_.size());
        if (row < readRows && column < readColumns) {
          texts_ += texts.c_str() + readStarts[static_cast<size_t>(row) * readColumns + column];
        }
        texts_ += '\0';
      }
    }
  }
  storedColumns_ = columns;
  rowCount = rows;
  columnCount = static_cast<int16_t>(columns);
  return true;
}

void CExcelSheetReader::Close() {
  worksheet.reset();
  sheetIndex_ = -1;
  sheetSelected = 0;
  columnCount = 0;
  rowCount = 0;
  storedColumns_ = 0;
  texts_.clear();
  texts_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
}

const char* CExcelSheetReader::Cell(int32_t row, int16_t column) const {
  if (sheetSelected == 0 || row < 0 || row >= rowCount || column < 0 || column >= columnCount) return nullptr;
  return texts_.c_str() + starts_[static_cast<size_t>(row) * storedColumns_ + column];
}

std::string CExcelSheetReader::GetColumnName(int16_t column) { return ColumnLetters(column); }

int16_t CExcelSheetReader::GetColumnType(int16_t column) {
  return sheetSelected != 0 && column >= 0 && column < columnCount ? kCharacterType : 0;
}

int16_t CExcelSheetReader::GetColumnSize(int16_t column) {
  return sheetSelected != 0 && column >= 0 && column < columnCount ? kColumnSize : 0;
}

std::string CExcelSheetReader::GetValueText(int32_t row, int16_t column) {
  const char* text = Cell(row, column);
  return text != nullptr ? std::string(text) : std::string();
}

uint32_t CExcelSheetReader::BuildRecord(int32_t row, std::vector<uint8_t>& record) {
  record.clear();
  // Only rows of the sheet: row rowCount would be one past its end.
  if (sheetSelected == 0 || row < 0 || row >= rowCount) return 0;
  record.resize(2 * static_cast<size_t>(columnCount));
  for (int16_t column = 0; column < columnCount; ++column) {
    PutUInt16BE(record.data() + 2 * column, static_cast<uint16_t>(record.size()));
    // Records hold single-byte texts, as displayed, carriage returns and
    // tabs included.
    std::string text = Utf8ToCp1252(Cell(row, column));
    if (text.size() > kLongestCellText) text.resize(kCutCellText);
    record.insert(record.end(), text.begin(), text.end());
    record.push_back(0);
  }
  return static_cast<uint32_t>(record.size());
}

int CExcelSheetReader::WriteBlock(const std::vector<std::string>& values, int32_t rows, int16_t columns) {
  if (sheetSelected == 0 || !worksheet) {
    lastError_ = "No sheet is selected";
    return 0;
  }
  // The cleared block reaches one column past the measured ones.
  if (!worksheet->WriteBlock(sheetIndex_, rowCount, columnCount + 1, values, rows, columns, &lastError_)) return 0;
  // What the reader shows follows the sheet within the measured size.
  LoadTexts(rowCount, columnCount);
  return 1;
}

}  // namespace tavrin
