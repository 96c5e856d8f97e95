/*
 * Gathers the backup's values row by row into one vector and hands it to the sheet as a single
 * block. Each test that can refuse comes before that write, so those early returns leave the sheet
 * untouched. The outcome starts as not restored and changes only after the block write has
 * succeeded.
 */
#include "desktop/handheld/RestoreIntoWorkbook.h"

#include <vector>

#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "desktop/handheld/PdbTableFile.h"

namespace tavrin {

RestoreOutcome RestoreIntoWorkbook(CExcelWorkbook& workbook, CPdbTableFile& backup, const std::string& tableName) {
  RestoreOutcome outcome;
  if (!workbook.isOpen) {
    outcome.errorText = "The workbook is not open; nothing was written.";
    return outcome;
  }
  const int32_t rows = backup.GetRowCount();
  const int16_t fields = backup.GetColumnCount();
  if (rows <= 0 || fields <= 0) {
    outcome.errorText = "The backup copy holds no values; nothing was written into the workbook.";
    return outcome;
  }
  CExcelSheetReader sheet;
  if (!sheet.SelectSheet(workbook.Worksheets(), tableName)) {
    outcome.errorText = "The workbook has no sheet named '" + tableName + "'; nothing was written.";
    return outcome;
  }
  std::vector<std::string> values;
  // The values lie row after row: row r, field f is at index r * fields + f, so with 3 fields row
  // 2, field 1 is values[7]. WriteBlock gets the same rows and fields to match.
  values.reserve(static_cast<size_t>(rows) * static_cast<size_t>(fields));
  for (int32_t row = 0; row < rows; ++row) {
    const uint32_t record = backup.GetRecordOffset(static_cast<uint16_t>(row));
    for (int16_t field = 0; field < fields; ++field) {
      values.push_back(backup.ValueText(record, field, ValueTextMode::Transfer));
    }
  }
  if (!sheet.WriteBlock(values, rows, fields)) {
    outcome.errorText = "The values could not be written into the sheet '" + tableName + "'. " + sheet.LastError();
    return outcome;
  }
  outcome.restored = true;
  outcome.rows = rows;
  return outcome;
}

}  // namespace tavrin
