#pragma once
// The record layer of a BIFF5/BIFF8 workbook stream: records with their
// CONTINUE records joined, and a bounds-checked cursor that reads numbers and
// strings across the joins (a string split over a join carries a new option
// byte at the start of the continuation).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

namespace biff {
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kExternSheet = 0x0017;
constexpr std::uint16_t kName = 0x0018;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kSupBook = 0x01AE;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kBof = 0x0809;
}  // namespace biff

struct BiffRecord {
  std::uint16_t type = 0;
  std::size_t offset = 0;                // stream offset of the record header
  std::vector<std::string_view> parts;  // the body, then each CONTINUE body
};

class CBiffRecordReader {
 public:
  CBiffRecordReader(std::string_view stream, std::size_t offset) : stream_(stream), pos_(offset) {}
  // The next record; false at the end of the stream or when a record header
  // or body runs past it (Truncated() then tells).
  bool Next(BiffRecord& record);
  bool Truncated() const { return truncated_; }

 private:
  std::string_view stream_;
  std::size_t pos_;
  bool truncated_ = false;
};

// The BIFF version (5 or 8) a BOF record announces; 0 when it is no BOF of those.
int BiffBofVersion(const BiffRecord& record);

// Converts 8-bit texts of a BIFF5 workbook from its code page to UTF-8.
class CBiffCodePage {
 public:
  // The workbook's CODEPAGE record value.
  void Set(unsigned codePage);
  std::string ToUtf8(std::string_view bytes) const;

 private:
  int codePage_ = 1252;  // a workbook without a CODEPAGE record
};

class CBiffCursor {
 public:
  explicit CBiffCursor(const BiffRecord& record) : parts_(&record.parts) {}
  // False once a read went past the end of the record (reads then give 0 / empty).
  bool Ok() const { return ok_; }
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  double F64();
  void Skip(std::size_t count);
  // BIFF8 unicode string with a 1- or 2-byte character count. With `extended`,
  // rich-text runs and phonetic data (as in the shared-string table) are skipped.
  std::string Unicode(unsigned countBytes, bool extended = false);
  // BIFF8 unicode string whose character count was read already.
  std::string UnicodeChars(std::size_t count, bool extended = false);
  // BIFF5 8-bit string with a 1- or 2-byte length, converted by the code page.
  std::string Bytes(unsigned countBytes, const CBiffCodePage& codePage);

 private:
  bool AtPartEnd();  // moves to the next part when the current one is used up
  const std::vector<std::string_view>* parts_;
  std::size_t part_ = 0, pos_ = 0;
  bool ok_ = true;
};

}  // namespace tavrin
