// Reads arbitrary bytes as a text table, with the format options (and a
// schema.ini section) chosen by the first bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/CsvFormat.h"
#include "odbc-driver/SchemaIni.h"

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
  return 0;
}
