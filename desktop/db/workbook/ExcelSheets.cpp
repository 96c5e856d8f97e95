/*
 * Passes each request for a sheet on to the office plugin's C exports and turns the answers into
 * C++ strings and results. The four calls follow one path: look the export up while the collection
 * is attached, call it with a local reason buffer, and copy that reason to the caller's error only
 * on failure. Texts the plugin allocates are copied first and then given back to its own free
 * function.
 */
#include "desktop/db/workbook/ExcelSheets.h"

namespace tavrin {
namespace {

constexpr const char* kClosedText = "The workbook is closed";
constexpr size_t kErrorSize = 1024;

void Report(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
}

}  // namespace

int32_t CExcelSheets::Count(std::string* error) const {
  // Detach sets the plugin pointer to null as well, so the attached test has to come before any
  // lookup through it.
  const auto count = IsAttached() ? plugin_->Get<TavrinOfficeSheetCountFn>("TavrinOfficeSheetCount") : nullptr;
  if (count == nullptr) {
    Report(error, kClosedText);
    return -1;
  }
  char reason[kErrorSize] = "";
  const int32_t sheets = count(document_, reason, sizeof reason);
  if (sheets < 0) Report(error, reason);
  return sheets;
}

bool CExcelSheets::Name(int32_t index, std::string& name, std::string* error) const {
  const auto sheetName = IsAttached() ? plugin_->Get<TavrinOfficeSheetNameFn>("TavrinOfficeSheetName") : nullptr;
  // Looked up before the name is asked for, so that no text is fetched that could not be given
  // back.
  const auto release = IsAttached() ? plugin_->Get<TavrinOfficeFreeFn>("TavrinOfficeFree") : nullptr;
  if (sheetName == nullptr || release == nullptr) {
    Report(error, kClosedText);
    return false;
  }
  char reason[kErrorSize] = "";
  char* text = sheetName(document_, index, reason, sizeof reason);
  if (text == nullptr) {
    Report(error, reason);
    return false;
  }
  name = text;
  release(text);
  return true;
}

bool CExcelSheets::ReadTexts(int32_t index, int32_t mode, int32_t& rows, int32_t& columns, std::string& texts,
                             std::string* error) const {
  const auto read = IsAttached() ? plugin_->Get<TavrinOfficeReadSheetFn>("TavrinOfficeReadSheet") : nullptr;
  const auto release = IsAttached() ? plugin_->Get<TavrinOfficeFreeFn>("TavrinOfficeFree") : nullptr;
  if (read == nullptr || release == nullptr) {
    Report(error, kClosedText);
    return false;
  }
  char reason[kErrorSize] = "";
  size_t size = 0;
  char* block = read(document_, index, mode, &rows, &columns, &size, reason, sizeof reason);
  if (block == nullptr) {
    Report(error, reason);
    return false;
  }
  // Copied by length, because the block has a NUL after every cell and a plain C string copy would
  // stop at the first one. The cells "A", "" and "7" make 2 + 1 + 2 = 5 bytes.
  texts.assign(block, size);
  release(block);
  return true;
}

bool CExcelSheets::WriteBlock(int32_t index, int32_t clearRows, int32_t clearColumns,
                              const std::vector<std::string>& values, int32_t rows, int32_t columns,
                              std::string* error) const {
  const auto write = IsAttached() ? plugin_->Get<TavrinOfficeWriteBlockFn>("TavrinOfficeWriteBlock") : nullptr;
  if (write == nullptr) {
    Report(error, kClosedText);
    return false;
  }
  // Negative sizes are refused before the casts, which would turn them into huge numbers; 2 x 3
  // needs at least 6 values, and 0 rows pass with an empty list.
  if (rows < 0 || columns < 0 || values.size() < static_cast<size_t>(rows) * static_cast<size_t>(columns)) {
    Report(error, "The block holds fewer values than its size");
    return false;
  }
  // These pointers borrow the strings of values and hold only while that list is unchanged, here
  // until the call returns.
  std::vector<const char*> pointers;
  pointers.reserve(values.size());
  for (const std::string& value : values) pointers.push_back(value.c_str());
  char reason[kErrorSize] = "";
  if (write(document_, index, clearRows, clearColumns, pointers.data(), rows, columns, reason, sizeof reason) != 1) {
    Report(error, reason);
    return false;
  }
  return true;
}

}  // namespace tavrin
