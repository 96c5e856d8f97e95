// Reads arbitrary bytes as a text table, with the format options (and a
// schema.ini section) chosen by the first bytes, then writes its rows back
// in the file's form and checks that the image reads back as as many rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/CsvFormat.h"
#include "odbc-driver/SchemaIni.h"
#include "odbc-driver/TextWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t options = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  tavrin::TextFormat format;
  format.header = options & 1;
  format.sniffDelimiter = options & 2;
  const char delimiters[] = {',', ';', '\t', '|'};
  format.delimiter = delimiters[(options >> 2) & 3];
  const int codePages[] = {0, 65001, 1252, 437};
  format.codePage = codePages[(options >> 4) & 3];
  if (options & 0x40) {
    // The text up to the first NUL is a schema.ini for the file "t.txt".
    std::size_t nul = rest.find('\0');
    if (nul != std::string_view::npos) {
      tavrin::ApplySchemaIni(rest.substr(0, nul), "t.txt", format);
      rest.remove_prefix(nul + 1);
    }
  }
  tavrin::CCsvTableSource source(rest, format);
  if (!source.Open()) return 0;
  std::vector<tavrin::CellValue> row;
  std::size_t rows = 0;
  while (source.NextRow(row) && rows < 100000) ++rows;
  if (!source.GetError().empty() || rows >= 100000) return 0;

  tavrin::CCsvTableSource again(rest, format);
  if (!again.Open()) return 0;
  tavrin::TextFormat resolved = again.ResolvedFormat();
  std::string image, error;
  if (!tavrin::BuildTextImage(resolved, tavrin::DetectTextLayout(rest, resolved), again, image, error)) return 0;
  resolved.sniffDelimiter = false;
  tavrin::CCsvTableSource written(image, resolved);
  if (!written.Open()) __builtin_trap();
  std::size_t rowsBack = 0;
  while (written.NextRow(row)) ++rowsBack;
  if (!written.GetError().empty() || rowsBack != rows) __builtin_trap();
  return 0;
}
