#pragma once
// One decoder per dBase/FoxPro field type, chosen once per field: the bytes
// of a field in a record to a cell value.
#include <string>
#include <string_view>

#include "odbc-driver/CellValue.h"
#include "odbc-driver/DbfFormat.h"

namespace tavrin {

// What every decoder may need besides the field's own bytes.
struct DbfDecodeContext {
  const DbfHeader& header;
  const CDbfMemo* memo = nullptr;  // nullptr when the table's memo file is missing
  std::string_view record;         // the whole record, for the _NullFlags bits
  std::string& scratch;
  std::string& error;              // why a decoder failed (the file is damaged)
  bool memoMissing = false;        // set when a memo reference found no memo file
};

// The decoder for a field of a table; unknown types decode as NULL.
DbfFieldDecoder DecoderForField(const DbfField& field, const DbfHeader& header);

}  // namespace tavrin
