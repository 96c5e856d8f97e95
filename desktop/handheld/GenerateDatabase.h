#pragma once
// Turns the rows of a table reader into a handheld table database: header,
// record list, field table (text form for editions 0 and 1, descriptor form
// otherwise), source information block and one record per row.
//
// The file is written beside the target under a temporary name and renamed
// over the target only when it is complete, so a failure part-way leaves an
// existing file of that name as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/TableReader.h"

namespace tavrin {

// What the caller shows while a generation runs. Any hook may be empty.
struct GenerationHooks {
  // The wait box: shown before the first byte is written, hidden at the end
  // whatever the outcome.
  std::function<void()> beginWait;
  std::function<void()> endWait;
  // Rows written so far of the rows to write; called now and then, and once
  // at the end.
  std::function<void(int32_t written, int32_t total)> progress;
  // An information message for the user (the row-count cut, the cut texts).
  std::function<void(const std::string& text)> showMessage;
};

// Where the rows came from, for the source information block.
struct GenerationSource {
  // False when there is no active reader behind the application: the block
  // is then empty.
  bool hasSourceInformation = true;
  // The connection text with an empty password value, or the workbook's path
  // for a workbook read through the spreadsheet program.
  std::string sourceText;
  bool sourceIsExcel = false;
  // The connection is a named data source whose driver is a FoxPro driver
  // (the caller asks the connection).
  bool isFoxProDataSource = false;
};

struct GenerationReport {
  uint16_t recordCount = 0;
  uint16_t fieldCount = 0;
  uint16_t sourceKind = 0;
  bool rowCountCut = false;         // only the first 65,535 rows were written
  std::vector<int32_t> cutRows;     // rows (from 0) whose texts were cut to fit
  // Rows (from 0) with a text longer than a record takes (32,765
  // characters), cut to that length.
  std::vector<int32_t> longTextRows;
  // Rows (from 0) with values the source could not deliver, written empty,
  // and what the driver said of the first one.
  std::vector<int32_t> unreadableRows;
  std::string unreadableReason;
  // Per field (its name), the rows (from 0) whose dates lie outside
  // 1904-2031, written as empty dates.
  std::vector<std::pair<std::string, std::vector<int32_t>>> datesOutOfRange;
  // Columns got a wider field type than their description gave, to hold
  // every value (the rows were then read twice).
  bool fieldsWidened = false;
  std::string errorText;            // why the generation failed
};

// Message id of the notice that only the first 65,535 rows were written.
inline constexpr uint16_t kRowCountCutMessageId = 1015;

// Writes the database for databaseName (UTF-8, at most 31 characters are
// kept) to path. A row with values the source cannot deliver, a text too
// long for a record and a date outside the handheld's years are written
// (the value empty or cut) and told once each, after the file is written.
// True when the file is complete at path; false with report.errorText set
// otherwise, the target then untouched and no temporary
// file left. Reads edition, currentSql, currentTableName, sourceIsDbase,
// sourceIsMySql and hasUnsupportedColumn from context.
bool GenerateDatabase(CTableReader& reader, const std::string& path, const std::string& databaseName,
                      const CAppContext& context, const GenerationSource& source, const GenerationHooks& hooks,
                      GenerationReport& report);

}  // namespace tavrin
