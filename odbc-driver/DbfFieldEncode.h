#pragma once
// Values into dBase fields and memo blocks, for writing a table back.
#include <cstdint>
#include <string>
#include <string_view>

#include "odbc-driver/CellValue.h"
#include "odbc-driver/DbfFormat.h"

namespace tavrin {

// A new memo file: the original header block (it names the block size),
// then one entry per memo value in the layout of its kind.
class CMemoWriter {
 public:
  CMemoWriter(MemoKind kind, std::string_view memoTemplate);
  // Appends a memo and returns its first block.
  std::uint32_t Add(std::string_view bytes, bool binary);
  // The file image with its next-free-block pointer set.
  std::string Finish();

 private:
  void Pad();
  MemoKind kind_;
  std::uint32_t blockSize_ = 512;
  std::string data_;
};

// Writes `value` into the field's `field.length` bytes at `out` (memo
// values go to `memo`, which may be null when the table has no memo file).
// False with a message when the value does not fit or has the wrong kind.
bool EncodeDbfField(const DbfField& field, const DbfHeader& header, const CellValue& value, CMemoWriter* memo, char* out,
                    std::string& error);

}  // namespace tavrin
