/*
 * Splits a workbook stream into records and decodes the fields inside them. The reader gathers a
 * record's body and the CONTINUE bodies after it as views into the stream, and a cursor then reads
 * across those views as if they were one. A failed read sets a flag that stays set, so a caller
 * can read several fields in a row and test Ok() once. Records and cursors only point at the
 * bytes, so the stream must outlive them.
 */
#include "odbc-driver/formats/xls/BiffRecords.h"

#include <algorithm>
#include <cstring>

#include "odbc-driver/CodePages.h"

namespace tavrin {

bool CBiffRecordReader::Next(BiffRecord& record) {
  auto header = [&](std::size_t at, std::uint16_t& type, std::uint16_t& length) {
    if (at + 4 > stream_.size()) return false;
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(stream_[at + k]); };
    type = static_cast<std::uint16_t>(b(0) | (b(1) << 8));
    length = static_cast<std::uint16_t>(b(2) | (b(3) << 8));
    return true;
  };
  record.parts.clear();
  std::uint16_t type, length;
  if (!header(pos_, type, length)) {
    truncated_ = true;  // every substream ends with its EOF record, never with the stream
    return false;
  }
  // The position is not moved on failure, so a repeated call fails the same way.
  if (pos_ + 4 + length > stream_.size()) {
    truncated_ = true;
    return false;
  }
  record.type = type;
  record.offset = pos_;
  record.parts.push_back(stream_.substr(pos_ + 4, length));
  pos_ += 4 + length;
  std::uint16_t nextType, nextLength;
  // A CONTINUE whose body runs past the stream is not joined; the next call meets it as a record
  // of its own and reports the truncation.
  while (header(pos_, nextType, nextLength) && nextType == biff::kContinue && pos_ + 4 + nextLength <= stream_.size()) {
    record.parts.push_back(stream_.substr(pos_ + 4, nextLength));
    pos_ += 4 + nextLength;
  }
  return true;
}

void CBiffCodePage::Set(unsigned codePage) {
  switch (codePage) {
    case 367: case 1200: case 65001: case 0: codePage_ = 1252; break;  // 8-bit texts then are plain ASCII or Latin
    case 32768: codePage_ = 10000; break;
    case 32769: codePage_ = 1252; break;
    default: codePage_ = static_cast<int>(codePage); break;
  }
}

std::string CBiffCodePage::ToUtf8(std::string_view bytes) const { return CodePageToUtf8(bytes, codePage_); }

bool CBiffCursor::AtPartEnd() {
  // A loop, because empty parts have to be passed over as well.
  while (part_ < parts_->size() && pos_ >= (*parts_)[part_].size()) {
    ++part_;
    pos_ = 0;
  }
  return part_ >= parts_->size();
}

std::uint8_t CBiffCursor::U8() {
  if (!ok_ || AtPartEnd()) {
    ok_ = false;
    return 0;
  }
  return static_cast<std::uint8_t>((*parts_)[part_][pos_++]);
}

std::uint16_t CBiffCursor::U16() {
  // The low byte is read in a statement of its own, because C++ does not fix the order in which
  // the operands of | are evaluated.
  std::uint16_t lo = U8();
  return static_cast<std::uint16_t>(lo | (U8() << 8));
}

std::uint32_t CBiffCursor::U32() {
  std::uint32_t lo = U16();
  return lo | (static_cast<std::uint32_t>(U16()) << 16);
}

double CBiffCursor::F64() {
  std::uint64_t bits = U32();
  bits |= static_cast<std::uint64_t>(U32()) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void CBiffCursor::Skip(std::size_t count) {
  while (count > 0 && ok_) {
    if (AtPartEnd()) {
      ok_ = false;
      return;
    }
    std::size_t here = std::min(count, (*parts_)[part_].size() - pos_);
    pos_ += here;
    count -= here;
  }
}

std::string CBiffCursor::Unicode(unsigned countBytes, bool extended) {
  std::size_t count = countBytes == 1 ? U8() : U16();
  return UnicodeChars(count, extended);
}

std::string CBiffCursor::UnicodeChars(std::size_t count, bool extended) {
  std::string out;
  std::uint8_t flags = U8();
  std::size_t runs = 0, phonetic = 0;
  if (extended && (flags & 0x08)) runs = U16();
  if (extended && (flags & 0x04)) phonetic = U32();
  bool wide = flags & 0x01;
  std::uint32_t pendingHigh = 0;
  for (std::size_t i = 0; i < count && ok_; ++i) {
    // The position is tested directly because AtPartEnd() would move on silently and the option
    // byte would be taken for a character. The test comes before a character is read, so a string
    // that ends exactly with its part takes no option byte.
    if (pos_ >= (part_ < parts_->size() ? (*parts_)[part_].size() : 0)) {
      // The characters go on in a CONTINUE record, which starts with its own option byte.
      if (AtPartEnd()) {
        ok_ = false;
        break;
      }
      wide = U8() & 0x01;
    }
    std::uint32_t c = wide ? U16() : U8();
    if (!ok_) break;
    if (c >= 0xD800 && c <= 0xDBFF) {
      pendingHigh = c;
      continue;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
      // For example 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (pendingHigh) AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (c - 0xDC00));
      else AppendUtf8(out, 0xFFFD);
      pendingHigh = 0;
      continue;
    }
    if (pendingHigh) AppendUtf8(out, 0xFFFD);
    pendingHigh = 0;
    AppendUtf8(out, c);
  }
  if (pendingHigh) AppendUtf8(out, 0xFFFD);
  // Each formatting run takes 4 bytes; the phonetic size is already in bytes.
  Skip(runs * 4 + phonetic);
  return out;
}

std::string CBiffCursor::Bytes(unsigned countBytes, const CBiffCodePage& codePage) {
  std::size_t count = countBytes == 1 ? U8() : U16();
  std::string raw;
  raw.reserve(count);
  for (std::size_t i = 0; i < count && ok_; ++i) raw += static_cast<char>(U8());
  return codePage.ToUtf8(raw);
}

int BiffBofVersion(const BiffRecord& record) {
  if (record.type != biff::kBof || record.parts.empty() || record.parts[0].size() < 4) return 0;
  CBiffCursor c(record);
  unsigned version = c.U16();
  if (version == 0x0600) return 8;
  if (version == 0x0500) return 5;
  return 0;
}

}  // namespace tavrin
