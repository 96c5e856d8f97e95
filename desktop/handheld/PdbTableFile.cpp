/*
 * Reads a handheld table database back and shows its values as text. LoadFieldTable checks the
 * record list and parses the field table into names and descriptors; SelectRow then sets the
 * current record's offset, and ValueText finds a field through the record's offset slots and
 * formats its bytes by field code. Reading moves one shared file position, so a seek has to come
 * before each group of reads. If a check fails, the file is left with no fields at all.
 */
#include "desktop/handheld/PdbTableFile.h"

#include <cstdio>
#include <cstring>

#include "desktop/db/ValueText.h"
#include "desktop/handheld/FieldCodes.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

constexpr uint32_t kDisplayTextLimit = 255;  // index of the last character shown
constexpr uint32_t kMaxSourceBlockLength = 65535;

template <typename... Values>
std::string Printf(const char* format, Values... values) {
  // The first call only measures, since "%f" of a large double can run past 300 characters. The
  // extra byte takes the terminating zero and is trimmed off again.
  const int length = std::snprintf(nullptr, 0, format, values...);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::string ReplaceLineFeeds(const std::string& text, const char* replacement) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      result += replacement;
    } else {
      result.push_back(c);
    }
  }
  return result;
}

// The text form of the field table: "name:code" pairs joined by ':' and a
// zero byte, every character before it printable.
bool LooksLikeTextFieldTable(const std::vector<uint8_t>& bytes) {
  // "Id:4:Name:1" with its zero byte passes. A descriptor table of fewer than 256 fields fails at
  // once, because its count starts with a zero byte, which is neither printable nor a colon.
  size_t at = 0;
  bool sawPair = false;
  while (at < bytes.size()) {
    // Name: anything printable but ':'.
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] != ':') ++at;
    if (at >= bytes.size() || bytes[at] != ':') return false;
    ++at;
    const size_t digitsStart = at;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    if (at == digitsStart || at >= bytes.size()) return false;
    sawPair = true;
    if (bytes[at] == 0) return sawPair;
    if (bytes[at] != ':') return false;
    ++at;
  }
  return false;
}

}  // namespace

CPdbTableFile::~CPdbTableFile() { Close(); }

void CPdbTableFile::DiscardFieldTable() {
  names_.clear();
  descriptors_.clear();
  currentRecordOffset_ = 0;
}

void CPdbTableFile::LoadFieldTable() {
  DiscardFieldTable();
  const uint64_t length = GetLength();
  // ReadFieldTable adds fields as it goes, so a failure part-way must drop those already added.
  if (!RecordOffsetsInsideFile(length) || !ReadFieldTable(length)) DiscardFieldTable();
}

bool CPdbTableFile::RecordOffsetsInsideFile(uint64_t fileLength) {
  const uint32_t count = GetRecordCount();
  const uint64_t listEnd = kPdbHeaderSize + uint64_t{kPdbRecordEntrySize} * count;
  // Tested before the allocation, so a record count that the file cannot hold does not get a
  // buffer.
  if (listEnd > fileLength) return false;
  std::vector<uint8_t> list(static_cast<size_t>(listEnd - kPdbHeaderSize));
  Seek(kPdbHeaderSize);
  if (Read(list.data(), list.size()) != list.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // A record may start at the end of the file (an empty last record).
    if (GetUInt32BE(list.data() + kPdbRecordEntrySize * i) > fileLength) return false;
  }
  return true;
}

bool CPdbTableFile::ReadFieldTable(uint64_t fileLength) {
  const uint64_t start = GetAppInfoOffset();
  // The sums are 64-bit, so an offset near the 32-bit limit cannot wrap round and pass.
  if (start + 2 > fileLength) return false;

  // Refuse the text form (its first two characters would read as a count).
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileLength - start, 65536)));
  Seek(start);
  head.resize(Read(head.data(), head.size()));
  if (LooksLikeTextFieldTable(head)) return false;

  Seek(start);
  const uint16_t count = ReadUInt16BE();
  const uint64_t slotsEnd = 2 + 2 * uint64_t{count};
  if (start + slotsEnd > fileLength) return false;
  names_.reserve(count);
  descriptors_.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    Seek(start + 2 + 2 * uint64_t{i});
    // Counted from the start of the table, not of the file. With 3 fields the smallest valid
    // offset is 8 (2 + 2 * 3). The 6 bytes tested below are code, size and decimals, and the >=
    // leaves room for at least the name's zero byte.
    const uint16_t offset = ReadUInt16BE();
    // A descriptor lies behind the offset slots and wholly inside the file.
    if (offset < slotsEnd || start + offset + 6 >= fileLength) return false;
    Seek(start + offset);
    FieldDescriptor descriptor;
    descriptor.code = ReadUInt16BE();
    descriptor.size = ReadUInt16BE();
    descriptor.decimals = ReadUInt16BE();
    std::string name;
    unsigned char c = 0;
    bool terminated = false;
    while (Read(&c, 1) == 1) {
      if (c == 0) {
        terminated = true;
        break;
      }
      name.push_back(static_cast<char>(c));
    }
    // The name ran into the end of the file, so the whole table is refused.
    if (!terminated) return false;
    names_.push_back(std::move(name));
    descriptors_.push_back(descriptor);
  }
  return true;
}

int16_t CPdbTableFile::GetColumnCount() { return static_cast<int16_t>(names_.size()); }

int32_t CPdbTableFile::GetRowCount() { return GetRecordCount(); }

std::string CPdbTableFile::GetColumnName(int16_t column) {
  return IsField(column) ? Cp1252ToUtf8(names_[column]) : std::string("field");
}

int16_t CPdbTableFile::GetColumnType(int16_t column) {
  // Gives the file's field code, not a value class. A stored code above 32,767 turns negative and
  // is treated by ValueText like a missing field.
  return IsField(column) ? static_cast<int16_t>(descriptors_[column].code) : int16_t{-1};
}

int16_t CPdbTableFile::GetColumnSize(int16_t column) {
  return IsField(column) ? static_cast<int16_t>(descriptors_[column].size) : int16_t{-1};
}

int16_t CPdbTableFile::GetColumnDecimals(int16_t column) {
  return IsField(column) ? static_cast<int16_t>(descriptors_[column].decimals) : int16_t{-1};
}

std::string CPdbTableFile::GetValueText(int32_t /*row*/, int16_t column) {
  // The row argument is ignored: the text comes from the record that SelectRow chose last, so
  // SelectRow must be called first.
  return ValueText(currentRecordOffset_, column, ValueTextMode::Display);
}

uint32_t CPdbTableFile::BuildRecord(int32_t /*row*/, std::vector<uint8_t>& record) {
  record.clear();
  // Zero means no record; GenerateDatabase would report such a row as unreadable.
  return 0;
}

bool CPdbTableFile::SelectRow(int32_t row) {
  if (!IsOpenFlag() || row < 0 || row >= GetRecordCount()) return false;
  currentRecordOffset_ = GetRecordOffset(static_cast<uint16_t>(row));
  return true;
}

uint32_t CPdbTableFile::FieldPosition(uint32_t recordOffset, int16_t field) {
  if (field < 0) return recordOffset;
  // A record begins with a 16-bit slot per field, holding the value's distance from the record's
  // start. For a record at 1000, field 2 has its slot at 1004; if that holds 20, the value is at
  // 1020.
  Seek(uint64_t{recordOffset} + 2 * uint64_t(field));
  return recordOffset + ReadUInt16BE();
}

std::string CPdbTableFile::ValueText(uint32_t recordOffset, int16_t field, ValueTextMode mode) {
  const int16_t code = GetColumnType(field);
  if (code < 0) return {};
  Seek(FieldPosition(recordOffset, field));
  switch (code) {
    case kFieldText:
      // Display turns each line feed into two spaces to stay on one line; the other mode writes it
      // as carriage return and line feed.
      if (mode == ValueTextMode::Display) return Cp1252ToUtf8(ReplaceLineFeeds(ReadStringMax(kDisplayTextLimit), "  "));
      return Cp1252ToUtf8(ReplaceLineFeeds(ReadString(), "\r\n"));
    case kFieldNumericText:
      return Cp1252ToUtf8(ReadString());
    case kFieldDouble: {
      const double value = ReadDoubleBE();
      // Written as a negated "less than" so that NaN takes this branch too. 10000000 shows as
      // 1.000000e+07, while large negative values keep the plain form.
      if (mode == ValueTextMode::Display && !(value < 9999999.0)) return Printf("%e", value);
      return Printf("%f", value);
    }
    case kFieldSingle:
      return Printf("%f", ReadFloatBE());
    case kFieldInt32:
      // The step through int32_t keeps the sign: FFFFFFFF gives -1, where a 64-bit long would
      // otherwise show 4294967295.
      return Printf("%ld", static_cast<long>(static_cast<int32_t>(ReadUInt32BE())));
    case kFieldInt16:
      return Printf("%d", static_cast<int>(static_cast<int16_t>(ReadUInt16BE())));
    case kFieldTimestamp: {
      const PdbTimestamp value = ReadTimestamp();
      // The seconds are stored little-endian, exactly as written; the other
      // fields are in host order now.
      unsigned char secondBytes[2];
      std::memcpy(secondBytes, &value.second, 2);
      // Put together byte by byte, so the host's byte order does not matter: stored bytes 1E 00
      // give 30.
      const int seconds = secondBytes[0] | (secondBytes[1] << 8);
      return FormatOleDateText(static_cast<int16_t>(value.year), value.month, value.day, value.hour,
                                    value.minute, seconds);
    }
    case kFieldTime: {
      uint8_t hour = 0;
      uint8_t minute = 0;
      ReadTimeBytes(hour, minute);
      return Printf("%d:%d", hour, minute);
    }
    case kFieldDate: {
      int year = 0;
      int month = 0;
      int day = 0;
      ReadDate(year, month, day);
      return FormatOleDateText(year, month, day);
    }
    case kFieldInt8:
      return Printf("%d", static_cast<int>(static_cast<int8_t>(ReadByte())));
    case kFieldBit:
      return ReadByte() != 0 ? "TRUE" : "FALSE";
    case kFieldUInt32:
      return Printf("%u", static_cast<unsigned>(ReadUInt32BE()));
    case kFieldUInt16:
      return Printf("%u", static_cast<unsigned>(ReadUInt16BE()));
    case kFieldTinyInt:
      return Printf("%u", static_cast<unsigned>(ReadByte()));
    default:
      // Fields of code 0, for which the handheld has no type, come out empty here.
      return {};
  }
}

SourceBlock CPdbTableFile::ReadSourceBlock() {
  SourceBlock block;
  if (!IsOpenFlag()) return block;
  const uint64_t length = GetLength();
  const uint32_t start = GetUInt32BE(Header() + pdbheader::kNextRecordList);
  // The block has no length of its own: it ends where the first record starts, or at the end of a
  // file without records.
  const uint64_t end = GetRecordCount() > 0 ? GetRecordOffset(0) : length;
  if (start == 0 || end <= start || end > length || end - start > kMaxSourceBlockLength) return block;
  block.raw.resize(static_cast<size_t>(end - start));
  Seek(start);
  // Shrinks the buffer to the bytes really read before it is split.
  block.raw.resize(Read(block.raw.data(), block.raw.size()));
  SplitSourceBlock(block.raw, block.information);
  return block;
}

}  // namespace tavrin
