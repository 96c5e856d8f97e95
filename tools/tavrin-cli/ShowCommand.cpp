#include <clocale>

#include "desktop/handheld/PdbTableFile.h"
#include "platform/CodePage.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/Csv.h"

namespace tavrin::cli {

int RunShow(const Arguments& arguments, CommandIo& io) {
  static const char* kUsage = "usage: tavrin-cli show FILE [--transfer]\n";
  ParsedArguments parsed;
  std::string error;
  OptionSpec spec;
  spec.flags = {"--transfer"};
  if (!parsed.Parse(arguments, spec, error) || parsed.Positional().size() != 1) {
    io.err += error.empty() ? kUsage : error + "\n" + kUsage;
    return 2;
  }
  // Dates and times are shown in the user's locale, as the program shows them.
  std::setlocale(LC_TIME, "");
  const std::string& path = parsed.Positional()[0];
  CPdbTableFile file;
  if (!file.Open(path)) {
    io.err += path + ": cannot be opened\n";
    return 1;
  }
  const ValueTextMode mode = parsed.Has("--transfer") ? ValueTextMode::Transfer : ValueTextMode::Display;
  const int16_t fields = file.GetColumnCount();
  const int32_t rows = file.GetRowCount();
  io.out += "name: " + Cp1252ToUtf8(file.GetDatabaseName()) + "\n";
  io.out += "records: " + std::to_string(rows) + "\n";
  io.out += "fields: " + std::to_string(fields) + "\n";
  for (int16_t field = 0; field < fields; ++field) {
    io.out += "field " + std::to_string(field) + ": " + file.GetColumnName(field) + ", code " +
              std::to_string(static_cast<uint16_t>(file.GetColumnType(field))) + ", size " +
              std::to_string(static_cast<uint16_t>(file.GetColumnSize(field))) + ", decimals " +
              std::to_string(static_cast<uint16_t>(file.GetColumnDecimals(field))) + "\n";
  }
  const SourceBlock block = file.ReadSourceBlock();
  if (block.raw.empty()) {
    io.out += "source: none\n";
  } else {
    io.out += "source: " + block.information.sourceText + "\n";
    io.out += "table: " + block.information.tableName + "\n";
    io.out += "kind: " + std::to_string(block.information.kind) + "\n";
  }
  if (fields == 0) {
    if (rows > 0) io.err += path + ": no field table this reader understands; the rows are not shown\n";
    return 0;
  }
  io.out += "\n";
  std::vector<std::string> values;
  for (int16_t field = 0; field < fields; ++field) values.push_back(file.GetColumnName(field));
  io.out += CsvRecord(values);
  for (int32_t row = 0; row < rows; ++row) {
    values.clear();
    if (!file.SelectRow(row)) break;
    for (int16_t field = 0; field < fields; ++field) {
      values.push_back(file.ValueText(file.GetCurrentRecordOffset(), field, mode));
    }
    io.out += CsvRecord(values);
  }
  return 0;
}

}  // namespace tavrin::cli
