#pragma once
// A handheld table database opened for reading: the container with its field
// table loaded, read as a table through the same interface as a desktop
// source, so that the preview grid and the restore can show it.
//
// Only the descriptor form of the field table is understood. A file whose
// field table is in the text form, or whose field table or record offsets
// point outside the file, opens as a plain container with no fields.
#include <cstdint>
#include <string>
#include <vector>

#include "container/PdbFile.h"
#include "desktop/db/TableReader.h"
#include "desktop/handheld/SourceBlock.h"

namespace tavrin {

enum class ValueTextMode {
  Display,   // for the grid: texts cut to 256 characters, line feeds as two spaces
  Transfer,  // for writing back: whole texts, line feeds as CR LF
};

struct SourceBlock {
  std::vector<uint8_t> raw;       // the block as stored
  SourceInformation information;  // split into its parts
};

class CPdbTableFile : public CPdbFile, public CTableReader {
 public:
  CPdbTableFile() = default;
  ~CPdbTableFile() override;

  // CTableReader. Column queries outside the field table give the name
  // "field" and the descriptor word -1.
  int16_t GetColumnCount() override;
  int32_t GetRowCount() override;
  std::string GetColumnName(int16_t column) override;
  int16_t GetColumnType(int16_t column) override;
  int16_t GetColumnSize(int16_t column) override;
  int16_t GetColumnDecimals(int16_t column) override;
  // The display text of the column in the row chosen with SelectRow (row is
  // not used).
  std::string GetValueText(int32_t row, int16_t column) override;
  // A handheld database is never written from a handheld database.
  uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) override;
  // False when not open or row is not below the record count; the current
  // record then stays as it was.
  bool SelectRow(int32_t row) override;

  // Absolute file position of the value of field in the record at
  // recordOffset.
  uint32_t FieldPosition(uint32_t recordOffset, int16_t field);
  // The value of field in the record at recordOffset as text (UTF-8). Codes
  // without a text (unknown codes, 15, -1) give the empty text.
  std::string ValueText(uint32_t recordOffset, int16_t field, ValueTextMode mode);
  // The source information block: from the offset in header field 72 to the
  // first record (the end of the file when there are no records). An empty
  // block (length 0, or offsets that make no sense) means the database
  // carries no source information.
  SourceBlock ReadSourceBlock();

  uint32_t GetCurrentRecordOffset() const { return currentRecordOffset_; }

 protected:
  void LoadFieldTable() override;
  void DiscardFieldTable() override;

 private:
  struct FieldDescriptor {
    uint16_t code = 0;
    uint16_t size = 0;
    uint16_t decimals = 0;
  };
  bool ReadFieldTable(uint64_t fileLength);
  bool RecordOffsetsInsideFile(uint64_t fileLength);
  bool IsField(int16_t column) const { return column >= 0 && column < static_cast<int32_t>(names_.size()); }

  uint32_t currentRecordOffset_ = 0;
  std::vector<std::string> names_;  // as stored (Windows-1252)
  std::vector<FieldDescriptor> descriptors_;
};

}  // namespace tavrin
