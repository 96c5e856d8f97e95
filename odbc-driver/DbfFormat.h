#pragma once
// dBase III/IV, FoxPro 2 and Visual FoxPro tables: header, field
// descriptors, records and memo files, read from memory buffers so that the
// same code serves the driver and the fuzz targets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/TableSource.h"

namespace tavrin {

enum class MemoKind { None, Dbase3, Dbase4, FoxPro };

struct DbfField {
  std::string name;
  char type = 'C';
  std::uint8_t length = 0;
  std::uint8_t decimals = 0;
  std::uint8_t flags = 0;     // Visual FoxPro: 0x01 system, 0x02 nullable, 0x04 binary
  std::uint32_t offset = 0;   // within the record, after the deletion flag
  int nullBit = -1;           // bit in _NullFlags that marks NULL
  int varLengthBit = -1;      // bit in _NullFlags that marks a short V/Q value
  bool hidden = false;        // _NullFlags and other system columns
};

struct DbfHeader {
  std::uint8_t version = 0;
  std::uint8_t languageDriver = 0;
  int codePage = 0;  // see CodePageOfLanguageDriver
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  bool visualFoxPro = false;
  bool hasMemoFields = false;
  std::vector<DbfField> fields;
  int nullFlagsField = -1;    // index of the _NullFlags field, -1 if none
  std::string rawHeader;      // the header bytes, kept to write the file back
};

// Parses the header of a .dbf image. False with a message when the image is
// not a table this reader knows or is damaged.
bool ParseDbfHeader(std::string_view data, DbfHeader& header, std::string& error);

// The SQL type the driver reports for a field, e.g. "NUMERIC(10,2)".
std::string DbfDeclaredType(const DbfField& field, const DbfHeader& header);

// Memo file kind for a table version and the memo file's extension.
MemoKind MemoKindFor(std::uint8_t version, std::string_view memoExtension);

// Memo file (.dbt or .fpt) read from memory.
class CDbfMemo {
 public:
  CDbfMemo(std::string_view data, MemoKind kind);
  // Reads memo `block`. False with a message when the block is outside the
  // file or damaged. `binary` tells a FoxPro picture/object memo.
  bool Read(std::uint32_t block, std::string& out, bool& binary, std::string& error) const;
  std::uint32_t BlockSize() const { return blockSize_; }

 private:
  std::string_view data_;
  MemoKind kind_;
  std::uint32_t blockSize_ = 512;
};

// Rows of a .dbf image as a table source. `dbf` and `memo` must stay valid
// while the source is used; `keepAlive` may own them.
class CDbfTableSource : public CTableSource {
 public:
  CDbfTableSource(std::string_view dbf, std::string_view memo, MemoKind memoKind,
                  std::shared_ptr<const void> keepAlive = nullptr);
  // Parses the header; false (with GetError) when the file is unusable.
  bool Open();
  const DbfHeader& GetHeader() const { return header_; }
  const std::vector<SourceColumn>& GetColumns() const override { return columns_; }
  bool NextRow(std::vector<CellValue>& row) override;
  const std::string& GetError() const override { return error_; }
  // Called now and then with the offset up to which the table file has been
  // read, so that its owner can release that memory.
  void SetProgressHook(std::function<void(std::size_t)> hook) { progress_ = std::move(hook); }

 private:
  bool DecodeField(const DbfField& field, std::string_view raw, std::string_view record, CellValue& value);

  std::string_view dbf_;
  std::string_view memoData_;
  MemoKind memoKind_;
  std::shared_ptr<const void> keepAlive_;
  std::unique_ptr<CDbfMemo> memo_;
  DbfHeader header_;
  std::vector<SourceColumn> columns_;
  std::vector<int> visibleFields_;
  std::uint32_t nextRecord_ = 0;
  std::string error_;
  std::string scratch_;
  std::function<void(std::size_t)> progress_;
  std::size_t reported_ = 0;
};

}  // namespace tavrin
