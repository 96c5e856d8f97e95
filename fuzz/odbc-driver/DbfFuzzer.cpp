// Reads arbitrary bytes as a dBase table (and the same bytes as its memo
// file, of a kind chosen by the first byte), then writes the rows back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/DbfFormat.h"
#include "odbc-driver/DbfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tavrin::MemoKind kinds[] = {tavrin::MemoKind::None, tavrin::MemoKind::Dbase3, tavrin::MemoKind::Dbase4,
                                    tavrin::MemoKind::FoxPro};
  tavrin::MemoKind kind = size ? kinds[data[0] % 4] : tavrin::MemoKind::None;
  // The memo image: the bytes after the table's own header, so that memo
  // blocks and records overlap in interesting ways.
  std::string_view memo = size > 32 ? bytes.substr(32) : bytes;
  tavrin::CDbfTableSource source(bytes, memo, kind);
  if (!source.Open()) return 0;
  std::vector<tavrin::CellValue> row;
  std::size_t rows = 0;
  while (source.NextRow(row) && rows < 100000) ++rows;
  if (!source.GetError().empty()) return 0;
  tavrin::CDbfTableSource again(bytes, memo, kind);
  if (!again.Open()) return 0;
  std::string dbf, memoOut, error;
  tavrin::BuildDbfImage(again.GetHeader(), kind, memo.substr(0, 512), again, dbf, memoOut, error);
  return 0;
}
