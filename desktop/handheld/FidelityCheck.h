#pragma once
// Whether a handheld table database is a faithful copy of its source: the
// query is run again on its own statement, every cell fetched in the form
// that the file's field holds (whole texts in pieces, numbers, dates and
// times as their structures), and compared with the value read back from
// the file under the handheld's value rules (texts in Windows-1252 without
// carriage returns, tabs as five spaces; times to the minute; dates of
// 1904 to 2031; a missing value as the field's empty value).
#include <sql.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/handheld/PdbTableFile.h"

namespace tavrin {

enum class DifferenceReason {
  ValueChanged,    // the file holds another value
  TextCut,         // the file holds the start of the text only
  DateOutOfRange,  // a date the handheld's date cannot hold (years 1904 to 2031)
  NotInCodePage,   // characters the handheld's code page (Windows-1252) does not have
  Unreadable,      // the source could not deliver the cell
  MissingRow,      // a source row the file does not hold
};

// "text cut", "date out of range", ...
std::string DifferenceReasonText(DifferenceReason reason);

struct CellDifference {
  int32_t row = 0;             // from 1
  std::string field;           // the field's name (UTF-8); empty for a missing row
  DifferenceReason reason = DifferenceReason::ValueChanged;
  std::string sourceText;      // the source's value as text (UTF-8), "NULL" for a missing value
  std::string fileText;        // the value the file holds, as text
};

struct FidelityReport {
  int32_t sourceRows = 0;
  int32_t fileRows = 0;
  int16_t fields = 0;
  int64_t cellsCompared = 0;
  int64_t cellsEqual = 0;
  std::vector<CellDifference> differences;
  std::string errorText;  // why the comparison could not be made

  bool Faithful() const { return errorText.empty() && differences.empty(); }
};

struct FidelityOptions {
  // Asked for a source row (from 0) whose values differ: true when the
  // program's own reader could not read that row (the difference is then
  // reported as a cell that could not be read).
  std::function<bool(int32_t row)> rowUnreadable;
};

// Runs query on connection and compares its rows with the open file. False
// with report.errorText when the query cannot be run or its columns do not
// match the file's fields; true otherwise (report.Faithful() tells the
// outcome).
bool CheckAgainstSource(SQLHDBC connection, const std::string& query, CPdbTableFile& file, FidelityReport& report,
                        const FidelityOptions& options = {});

// The summary: "checked: R rows, F fields, C cells equal, D differences",
// then one line per difference ("row 3, field Name: text cut (source ...,
// file ...)").
std::string FormatFidelityReport(const FidelityReport& report);

}  // namespace tavrin
