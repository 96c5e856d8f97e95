#pragma once
// Which kind of source a table database was made from: decides whether its
// rows can later be written back into the desktop table.
#include <cstdint>
#include <string>

namespace tavrin {

struct SourceKindInputs {
  std::string query;          // the query the rows came from (currentSql)
  std::string connectText;    // the connection's text (a data source name for a named source)
  bool sourceIsExcel = false; // a workbook read through the spreadsheet program
  bool sourceIsDbase = false; // opened from a .dbf file
  bool sourceIsMySql = false; // the connected named data source is a MySQL source
  bool hasUnsupportedColumn = false;
  // The connection is a named data source whose driver is a FoxPro driver.
  bool isFoxProDataSource = false;
};

uint16_t DetermineSourceKind(const SourceKindInputs& inputs);

}  // namespace tavrin
