/*
 * Prints a handheld table database as a text header followed by its rows as CSV. The operand is
 * first turned into a path that can be opened, with standard input going through a scratch file.
 * Header and rows are collected in one string, which is written out whenever it grows large enough
 * and once more at the end. The row part depends on the reader's current record, so each row is
 * selected before its values are fetched.
 */
#include <clocale>

#include "desktop/handheld/PdbTableFile.h"
#include "platform/CodePage.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/Csv.h"
#include "tools/tavrin-cli/StdStreams.h"

namespace tavrin::cli {

const CommandDef kShowCommand = {
    "show",
    {"[--transfer] FILE"},
    "the fields, source and rows (CSV) of a table database",
    "Prints the database name, the record and field counts, one line per field (name, type code, size, decimals), "
    "the source information (source text, table, source kind), an empty line, then the rows as CSV (RFC 4180) "
    "with a header line of the field names. FILE may be - for standard input.",
    {{"transfer", 0, nullptr, "the texts written back on restore (whole texts, line ends as CR LF) instead of the "
                             "texts the grid shows"}},
    1,
    1,
};

int RunShow(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kShowCommand, parsed, io)) return *done;
  // Dates and times are shown in the user's locale, as the program shows them.
  std::setlocale(LC_TIME, "");
  const std::string& operand = parsed.Positional()[0];
  // Declared before the reader so that it is destroyed after it: the temporary file is removed
  // only once the reader is gone.
  CScratchFile scratch;
  const std::optional<std::string> path = InputPath(operand, scratch, io);
  if (!path) return kExitFailure;
  CPdbTableFile file;
  if (!file.Open(*path)) {
    io.Error(OperandName(operand) + ": cannot be opened as a handheld database");
    return kExitFailure;
  }
  const ValueTextMode mode = parsed.Has("--transfer") ? ValueTextMode::Transfer : ValueTextMode::Display;
  const int16_t fields = file.GetColumnCount();
  const int32_t rows = file.GetRowCount();
  std::string text = "name: " + Cp1252ToUtf8(file.GetDatabaseName()) + "\n";
  text += "records: " + std::to_string(rows) + "\n";
  text += "fields: " + std::to_string(fields) + "\n";
  for (int16_t field = 0; field < fields; ++field) {
    // The casts print the 16-bit values as unsigned: a value held as -1 appears as 65535.
    text += "field " + std::to_string(field) + ": " + file.GetColumnName(field) + ", code " +
              std::to_string(static_cast<uint16_t>(file.GetColumnType(field))) + ", size " +
              std::to_string(static_cast<uint16_t>(file.GetColumnSize(field))) + ", decimals " +
              std::to_string(static_cast<uint16_t>(file.GetColumnDecimals(field))) + "\n";
  }
  const SourceBlock block = file.ReadSourceBlock();
  if (block.raw.empty()) {
    text += "source: none\n";
  } else {
    text += "source: " + block.information.sourceText + "\n";
    text += "table: " + block.information.tableName + "\n";
    text += "kind: " + std::to_string(block.information.kind) + "\n";
  }
  // Without fields there is no CSV to print. The header still goes out and the status is 0, with a
  // message only if the file does hold records.
  if (fields == 0) {
    io.Out(text);
    if (rows > 0) io.Error(OperandName(operand) + ": no field table this reader understands; the rows are not shown");
    return 0;
  }
  text += "\n";
  // Filled with the column names for the header line, then cleared and reused for each row.
  std::vector<std::string> values;
  for (int16_t field = 0; field < fields; ++field) values.push_back(file.GetColumnName(field));
  text += CsvRecord(values);
  // Rows go out in pieces: a long table shows as it is read.
  constexpr size_t kPiece = 65536;
  for (int32_t row = 0; row < rows; ++row) {
    values.clear();
    if (!file.SelectRow(row)) break;
    for (int16_t field = 0; field < fields; ++field) {
      // The offset belongs to the row that SelectRow has just made current.
      values.push_back(file.ValueText(file.GetCurrentRecordOffset(), field, mode));
    }
    text += CsvRecord(values);
    // The limit is a trigger, not a maximum size: 65,500 bytes followed by a 100-byte record go
    // out as one piece of 65,600.
    if (text.size() >= kPiece) {
      io.Out(text);
      text.clear();
    }
  }
  // Writes what is left below the limit, which for a short table is the whole output.
  io.Out(text);
  return 0;
}

}  // namespace tavrin::cli
