#pragma once
// A handheld database file (the Palm database layout): 78-byte header, a list
// of 8-byte record entries, data behind it. The container is always opened
// for reading only: nothing writes through this class, and a read-only file
// (another user's installation, a read-only medium, a backup copy) must
// still be readable.
#include <cstdint>
#include <string>

#include "container/ByteOrder.h"
#include "container/File.h"
#include "container/PdbHeader.h"

namespace tavrin {

struct PdbOpenOptions {
  // A file is accepted only when it is longer than this many bytes; 0 accepts
  // any length (a short file reads as zeros past its end). The Installer's
  // string reader asks for more than 80 bytes.
  uint64_t minimumLengthAbove = 0;
  // Whether a table database's field table is loaded (subclasses do that in
  // LoadFieldTable); the string readers never need it.
  bool loadFieldTable = true;
};

class CPdbFile : public CFile {
 public:
  CPdbFile() = default;
  ~CPdbFile() override;

  // Opens the container and loads its header. When the creator is "TVRN", the
  // type "DATA" and the app info offset not 0, LoadFieldTable runs (if the
  // options ask for it). A file of another type opens as a plain container.
  bool Open(const std::string& path, const PdbOpenOptions& options = {});
  void Close();
  bool IsOpenFlag() const { return openFlag_ != 0; }

  // The 78 header bytes. Record count, app info offset and sort info offset
  // are in host order; every other field is as stored.
  const unsigned char* Header() const { return header_; }
  std::string GetDatabaseName() const;
  uint32_t GetAppInfoOffset() const;
  uint32_t GetSortInfoOffset() const;

  // 0 while not open.
  uint16_t GetRecordCount() const;
  // The data offset of record index (not checked against the count); 0 when
  // not open or when the entry lies beyond the end of the file.
  uint32_t GetRecordOffset(uint16_t index);

  // Typed reads at the current position, advancing it. Past the end of the
  // file they yield zeros (numbers) or the text read so far (strings).
  uint8_t ReadByte();
  uint16_t ReadUInt16BE();
  uint32_t ReadUInt32BE();
  double ReadFloatBE();
  double ReadDoubleBE();
  void ReadTimeBytes(uint8_t& hour, uint8_t& minute);
  void ReadDate(int& year, int& month, int& day);
  PdbTimestamp ReadTimestamp();
  // Bytes up to, not including, the next zero byte (or the end of the file),
  // as stored (Windows-1252).
  std::string ReadString();
  // The same, but at most limit + 1 characters are taken.
  std::string ReadStringMax(uint32_t limit);

 protected:
  // Hook for the table-database reader: called by Open for a table database
  // (see above). The container itself loads nothing.
  virtual void LoadFieldTable() {}
  // Hook called when the file is closed or reopened, to drop the field table.
  virtual void DiscardFieldTable() {}

 private:
  uint32_t openFlag_ = 0;
  unsigned char header_[kPdbHeaderSize] = {};
};

}  // namespace tavrin
