#pragma once
// The source information block of a table database: where its rows came
// from, so that they can be written back later. Layout: the source text and
// the table name, each as a 16-bit length and that many bytes (no zero
// byte), then the 16-bit source kind; all numbers big-endian, texts in
// Windows-1252.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// Source kinds.
enum SourceKind : uint16_t {
  kSourceKindQuery = 0,             // not a plain select-all, no clause, no "*"
  kSourceKindUnsupportedColumn = 1, // plain select-all of a table with an unsupported column
  kSourceKindStarQuery = 2,         // not a plain select-all, no clause, with "*"
  kSourceKindFiltered = 3,          // WHERE, GROUP or HAVING clause
  kSourceKindPlain = 4,             // plain select-all, or any query on a workbook through automation
  kSourceKindOwnExcel = 5,          // plain select-all of a workbook through the program's data source
  kSourceKindFoxPro = 6,            // plain select-all of a FoxPro data source
  kSourceKindDbase = 7,             // plain select-all of a dBase file opened by path
};

struct SourceInformation {
  std::string sourceText;  // UTF-8
  std::string tableName;   // UTF-8
  uint16_t kind = 0;
};

// Builds the block from UTF-8 texts. False with a message when a text does
// not fit its 16-bit length or the block would exceed 65,535 bytes.
bool BuildSourceBlock(const SourceInformation& source, std::vector<uint8_t>& block, std::string& errorText);

// Splits a raw block. A length that runs past the end of the block is cut
// at the end; missing bytes read as zero. False when the block is too short
// to hold even the two lengths and the kind (6 bytes) or a length runs past
// its end; the fields then hold what could be read.
bool SplitSourceBlock(const std::vector<uint8_t>& block, SourceInformation& source);

}  // namespace tavrin
