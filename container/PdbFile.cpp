/*
 * Reads a container through CFile: Open loads the header, converts three of its fields to host
 * order and, for a table database, hands over to the LoadFieldTable hook. Later calls answer from
 * the header copy or read from the file. GetRecordOffset and the typed reads move the same file
 * position, so a caller fetches a record's offset first, then seeks to it and reads its fields in
 * order.
 */
#include "container/PdbFile.h"

#include <cstring>

namespace tavrin {

// Virtual calls in a destructor stop at this class, so an override of DiscardFieldTable does not
// run from here; a subclass has to drop its table in its own destructor.
CPdbFile::~CPdbFile() { Close(); }

bool CPdbFile::Open(const std::string& path, const PdbOpenOptions& options) {
  if (openFlag_ != 0 || IsOpen()) Close();
  std::memset(header_, 0, sizeof header_);
  openFlag_ = CFile::Open(path, CFile::Mode::Read) ? 1 : 0;
  if (openFlag_ == 0) return false;
  // The limit itself is refused: with 80, a file of 80 bytes fails and one of 81 opens.
  if (options.minimumLengthAbove > 0 && GetLength() <= options.minimumLengthAbove) {
    Close();
    return false;
  }
  Seek(0);
  // A file shorter than the header leaves the rest of header_ at the zeros set above.
  Read(header_, sizeof header_);
  // Record count and the two info offsets are kept in host order.
  const uint16_t count = GetUInt16BE(header_ + pdbheader::kRecordCount);
  const uint32_t appInfo = GetUInt32BE(header_ + pdbheader::kAppInfoOffset);
  const uint32_t sortInfo = GetUInt32BE(header_ + pdbheader::kSortInfoOffset);
  // From here on these three fields must be read with a plain copy, as the getters do; GetUInt16BE
  // or GetUInt32BE would reverse them again.
  std::memcpy(header_ + pdbheader::kRecordCount, &count, 2);
  std::memcpy(header_ + pdbheader::kAppInfoOffset, &appInfo, 4);
  std::memcpy(header_ + pdbheader::kSortInfoOffset, &sortInfo, 4);
  if (options.loadFieldTable && std::memcmp(header_ + pdbheader::kCreator, "TVRN", 4) == 0 &&
      std::memcmp(header_ + pdbheader::kType, "DATA", 4) == 0 && appInfo != 0) {
    LoadFieldTable();
  }
  return true;
}

void CPdbFile::Close() {
  DiscardFieldTable();
  CFile::Close();
  openFlag_ = 0;
}

std::string CPdbFile::GetDatabaseName() const {
  const char* name = reinterpret_cast<const char*>(header_ + pdbheader::kName);
  return std::string(name, strnlen(name, pdbheader::kNameSize));
}

uint32_t CPdbFile::GetAppInfoOffset() const {
  uint32_t value;
  std::memcpy(&value, header_ + pdbheader::kAppInfoOffset, 4);
  return value;
}

uint32_t CPdbFile::GetSortInfoOffset() const {
  uint32_t value;
  std::memcpy(&value, header_ + pdbheader::kSortInfoOffset, 4);
  return value;
}

uint16_t CPdbFile::GetRecordCount() const {
  if (openFlag_ == 0) return 0;
  uint16_t value;
  std::memcpy(&value, header_ + pdbheader::kRecordCount, 2);
  return value;
}

uint32_t CPdbFile::GetRecordOffset(uint16_t index) {
  if (openFlag_ == 0) return 0;
  unsigned char entry[kPdbRecordEntrySize] = {};
  // Entry 3 starts at 78 + 8 * 3 = 102, and its first four bytes are the data offset.
  Seek(kPdbHeaderSize + uint64_t{kPdbRecordEntrySize} * index);
  Read(entry, sizeof entry);
  return GetUInt32BE(entry);
}

uint8_t CPdbFile::ReadByte() {
  unsigned char b = 0;
  Read(&b, 1);
  return b;
}

uint16_t CPdbFile::ReadUInt16BE() {
  unsigned char b[2] = {};
  Read(b, 2);
  return GetUInt16BE(b);
}

uint32_t CPdbFile::ReadUInt32BE() {
  unsigned char b[4] = {};
  Read(b, 4);
  return GetUInt32BE(b);
}

double CPdbFile::ReadFloatBE() {
  unsigned char b[4] = {};
  Read(b, 4);
  return ReadFloatBEFrom(b);
}

double CPdbFile::ReadDoubleBE() {
  unsigned char b[8] = {};
  Read(b, 8);
  return ReadDoubleBEFrom(b);
}

void CPdbFile::ReadTimeBytes(uint8_t& hour, uint8_t& minute) {
  unsigned char b[2] = {};
  Read(b, 2);
  hour = b[0];
  minute = b[1];
}

void CPdbFile::ReadDate(int& year, int& month, int& day) {
  // The two bytes go in unconverted because UnpackDate expects stored order.
  uint16_t stored = 0;
  Read(&stored, 2);
  UnpackDate(stored, year, month, day);
}

PdbTimestamp CPdbFile::ReadTimestamp() {
  unsigned char b[16] = {};
  Read(b, 16);
  // The swap comes before the copy, so the struct receives its fields in host order; its size is
  // asserted to be 16.
  SwapTimestamp(b);
  PdbTimestamp value;
  std::memcpy(&value, b, 16);
  return value;
}

// The ending zero byte is consumed, so the next read starts just behind it.
std::string CPdbFile::ReadString() {
  std::string text;
  unsigned char c = 0;
  while (Read(&c, 1) == 1 && c != 0) text.push_back(static_cast<char>(c));
  return text;
}

// The size is tested before each read. With limit 4, "ABCDEFG" yields "ABCDE" and the position
// stays at "F"; a text cut this way leaves its remainder and zero byte unread.
std::string CPdbFile::ReadStringMax(uint32_t limit) {
  std::string text;
  unsigned char c = 0;
  while (text.size() <= limit && Read(&c, 1) == 1 && c != 0) text.push_back(static_cast<char>(c));
  return text;
}

}  // namespace tavrin
