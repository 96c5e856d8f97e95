#pragma once
// Writing a backup copy back into the sheet of a workbook it was made from:
// the sheet named after the backup's table receives the backup's values,
// read as text, from cell A1.
#include <string>

#include "desktop/handheld/RestoreIntoTable.h"

namespace tavrin {

class CExcelWorkbook;
class CPdbTableFile;

// Nothing is written (and the outcome says why) when the workbook is not
// open, the backup holds no rows, or the workbook has no sheet named
// tableName. The workbook keeps the values when it is closed (it must have
// been opened writable).
RestoreOutcome RestoreIntoWorkbook(CExcelWorkbook& workbook, CPdbTableFile& backup, const std::string& tableName);

}  // namespace tavrin
