#pragma once
// dBase II/FoxBASE, dBase III/IV/7, FoxPro 2 and Visual FoxPro tables:
// header, field descriptors, records and memo files, read from memory
// buffers so that the same code serves the driver and the fuzz targets.
//
// The code page of the texts, first rule that applies:
//  1. a code page the user set (CharacterSet in the folder's schema.ini);
//  2. a .cpg file beside the table ("UTF-8", "1252", "ANSI 1251", "OEM 850",
//     "ISO-8859-2", "88592", ...);
//  3. the language-driver byte (byte 29), or for dBase 7 the language driver
//     name ("DB437US0", "DBWINUS0");
//  4. unmarked (byte 0): the bytes themselves. Texts that are valid UTF-8 are
//     UTF-8. Otherwise every byte 0x80-0xFF of the first records' character
//     fields is read in Windows-1252 and in the DOS pages 850 and 437, and
//     scores for a page when it is a letter there whose case fits the letters
//     around it ("penedès": 0x8A is è in 850, Š in 1252), and against it when
//     it is punctuation or undefined inside a word. The best page wins; on a
//     tie, Windows-1252.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/TableSource.h"

namespace tavrin {

enum class MemoKind { None, Dbase3, Dbase4, FoxPro };

struct DbfField;
struct DbfDecodeContext;
// Decodes one field of a record (DbfFieldDecode.h).
using DbfFieldDecoder = bool (*)(const DbfField& field, std::string_view raw, DbfDecodeContext& context, CellValue& value);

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
  bool dbase2 = false;        // dBase II / FoxBASE layout (version 0x02)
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

// Code pages from outside the table file; 0 where there is none.
struct DbfCodePageHints {
  int forced = 0;   // set by the user
  int cpgFile = 0;  // from a .cpg file beside the table
};

// Parses the header of a .dbf image and decides its code page (see above).
// False with a message when the image is not a table this reader knows or is
// damaged. A table without fields is an empty table.
bool ParseDbfHeader(std::string_view data, DbfHeader& header, std::string& error, const DbfCodePageHints& hints = {});

// The code page a .cpg file names; 0 when it names none this reader knows.
int CodePageOfCpgText(std::string_view text);

// True for dBase 7 (level 7) tables.
bool IsDbase7Version(std::uint8_t version);

// True when bit `bit` of the record's _NullFlags is set.
bool DbfNullFlagSet(const DbfHeader& header, std::string_view record, int bit);

// True when some record refers to a block of the memo file.
bool DbfReferencesMemo(std::string_view data, const DbfHeader& header);

// The SQL type the driver reports for a field, e.g. "NUMERIC(10,2)".
std::string DbfDeclaredType(const DbfField& field, const DbfHeader& header);

// Memo file kind for a table version and the memo file's extension.
MemoKind MemoKindFor(std::uint8_t version, std::string_view memoExtension);

// Memo file (.dbt or .fpt) read from memory.
class CDbfMemo {
 public:
  CDbfMemo(std::string_view data, MemoKind kind);
  // Reads memo `block`. False with a message when the block is outside the
  // file or damaged. `binary` tells a FoxPro picture/object memo. A binary
  // field's value (`binaryField`) keeps every byte of its stored length; a
  // text ends at its end-of-text mark.
  bool Read(std::uint32_t block, std::string& out, bool& binary, std::string& error, bool binaryField = false) const;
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
  bool Open(const DbfCodePageHints& hints = {});
  const DbfHeader& GetHeader() const { return header_; }
  const std::vector<SourceColumn>& GetColumns() const override { return columns_; }
  bool NextRow(std::vector<CellValue>& row) override;
  const std::string& GetError() const override { return error_; }
  const std::string& GetWarning() const override { return warning_; }
  // Called now and then with the offset up to which the table file has been
  // read, so that its owner can release that memory.
  void SetProgressHook(std::function<void(std::size_t)> hook) { progress_ = std::move(hook); }

 private:
  std::string_view dbf_;
  std::string_view memoData_;
  MemoKind memoKind_;
  std::shared_ptr<const void> keepAlive_;
  std::unique_ptr<CDbfMemo> memo_;
  DbfHeader header_;
  std::vector<SourceColumn> columns_;
  std::vector<int> visibleFields_;
  std::vector<DbfFieldDecoder> decoders_;  // one per visible field
  std::uint32_t nextRecord_ = 0;
  std::string error_;
  std::string warning_;
  std::string scratch_;
  std::function<void(std::size_t)> progress_;
  std::size_t reported_ = 0;
};

}  // namespace tavrin
