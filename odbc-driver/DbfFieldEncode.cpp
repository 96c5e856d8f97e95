/*
 * Writes cell values into the fixed-width bytes of dBase fields and builds the memo file that goes
 * with them. EncodeDbfField looks up the type, blanks the field and, unless the value is NULL,
 * hands a FieldOut to the encoder from kFieldKinds. Encoders fill the bytes or return false with a
 * message. Memo encoders first append the value to CMemoWriter and then store the block number it
 * returns, so the same writer must serve the whole table and Finish comes last.
 */
#include "odbc-driver/DbfFieldEncode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "odbc-driver/CodePages.h"
#include "odbc-driver/DateCalc.h"

namespace tavrin {
namespace {

void PutU16LE(char* at, std::uint32_t v) {
  at[0] = static_cast<char>(v & 0xFF);
  at[1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutU32LE(char* at, std::uint32_t v) {
  PutU16LE(at, v & 0xFFFF);
  PutU16LE(at + 2, v >> 16);
}
void PutU32BE(char* at, std::uint32_t v) {
  at[0] = static_cast<char>((v >> 24) & 0xFF);
  at[1] = static_cast<char>((v >> 16) & 0xFF);
  at[2] = static_cast<char>((v >> 8) & 0xFF);
  at[3] = static_cast<char>(v & 0xFF);
}
void AppendU32LE(std::string& s, std::uint32_t v) {
  s.append(4, '\0');
  PutU32LE(&s[s.size() - 4], v);
}
void AppendU32BE(std::string& s, std::uint32_t v) {
  s.append(4, '\0');
  PutU32BE(&s[s.size() - 4], v);
}

// Numeric value of a cell, also from a numeric text.
bool CellNumber(const CellValue& v, double& d) {
  if (v.kind == CellValue::Integer) d = static_cast<double>(v.integer);
  else if (v.kind == CellValue::Real) d = v.real;
  else if (v.kind == CellValue::Text) {
    char* end = nullptr;
    // The whole text must be a number: "12" passes, "12 kg" and an empty text do not.
    d = std::strtod(v.bytes.c_str(), &end);
    if (end == v.bytes.c_str() || *end != '\0') return false;
  } else {
    return false;
  }
  return std::isfinite(d);
}

// The text of any cell, for fields and memos that hold text.
std::string CellText(const CellValue& v) {
  if (v.kind == CellValue::Text || v.kind == CellValue::Blob) return v.bytes;
  if (v.kind == CellValue::Integer) return std::to_string(v.integer);
  // Reals get six decimals: 0.5 becomes "0.500000". NULL does not get here, as EncodeDbfField
  // deals with it first.
  return std::to_string(v.real);
}

// What every encoder gets: the field, its table, where its bytes go (blank
// already: spaces, or zeros for binary fields) and where a message goes.
struct FieldOut {
  const DbfField& field;
  const DbfHeader& header;
  CMemoWriter* memo;
  char* out;
  std::string& error;

  std::size_t Width() const { return field.length; }
  bool Refuse(const std::string& takes) const {
    error = "field " + field.name + " takes " + takes + " only";
    return false;
  }
  bool TooLong(const std::string& what) const {
    error = "the value " + what + " does not fit field " + field.name + " (" + std::to_string(Width()) + " characters)";
    return false;
  }
  // Copies no more than the field holds; bytes left over keep the blank fill.
  void Put(const void* bytes, std::size_t size) const { std::memcpy(out, bytes, std::min(size, Width())); }
};

using FieldEncoder = bool (*)(const FieldOut&, const CellValue&);

bool EncodeCharacter(const FieldOut& f, const CellValue& v) {
  std::string text = CellText(v);
  // The limit is in bytes of the table's code page, so the text is converted before it is
  // measured. Trailing spaces are dropped just as far as needed to fit: "abc  " goes into three
  // bytes as "abc".
  std::string encoded = Utf8ToCodePage(text, f.header.codePage);
  while (encoded.size() > f.Width() && encoded.back() == ' ') encoded.pop_back();
  if (encoded.size() > f.Width()) return f.TooLong("'" + text.substr(0, 40) + "'");
  f.Put(encoded.data(), encoded.size());
  return true;
}

bool EncodeNumeric(const FieldOut& f, const CellValue& v) {
  double d;
  if (!CellNumber(v, d)) return f.Refuse("numbers");
  char buf[128];
  int width = static_cast<int>(f.Width());
  // An integer is printed from its 64-bit value, as the double in d would lose digits above 2^53.
  if (v.kind == CellValue::Integer && f.field.decimals == 0)
    std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(v.integer));
  else
    std::snprintf(buf, sizeof buf, "%*.*f", width, static_cast<int>(f.field.decimals), d);
  // The width given to snprintf is a minimum, so a long number comes out longer and is refused
  // instead of cut: 12345.6 with two decimals is "12345.60", too long for a field of 5.
  if (std::strlen(buf) > f.Width()) return f.TooLong(buf);
  f.Put(buf, f.Width());
  return true;
}

bool DateOf(const CellValue& v, DateTimeParts& p) { return v.kind == CellValue::Text && ParseDateTimeText(v.bytes, p) && p.hasDate; }

// A time of day in the value is dropped: "2024-03-05 10:00" is stored as 20240305.
bool EncodeDate(const FieldOut& f, const CellValue& v) {
  DateTimeParts p;
  if (!DateOf(v, p)) return f.Refuse("dates");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
  f.Put(buf, 8);
  return true;
}

bool EncodeLogical(const FieldOut& f, const CellValue& v) {
  double d = 0;
  if (!CellNumber(v, d)) return f.Refuse("true or false");
  f.out[0] = d != 0 ? 'T' : 'F';
  return true;
}

bool EncodeInteger(const FieldOut& f, const CellValue& v) {
  double d;
  if (!CellNumber(v, d) || d < -2147483648.0 || d > 2147483647.0) return f.Refuse("32-bit integers");
  char tmp[4];
  PutU32LE(tmp, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(d))));
  f.Put(tmp, 4);
  return true;
}

bool EncodeCurrency(const FieldOut& f, const CellValue& v) {
  double d;
  // Scaled by 10000 the limit becomes 9.2e18, just under the largest signed 64-bit integer. An
  // amount of 12.5 is stored as 125000.
  if (!CellNumber(v, d) || std::fabs(d) > 9.2e14) return f.Refuse("currency amounts");
  auto units = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(d * 10000.0)));
  for (std::size_t i = 0; i < 8 && i < f.Width(); ++i) f.out[i] = static_cast<char>((units >> (8 * i)) & 0xFF);
  return true;
}

bool EncodeDateTime(const FieldOut& f, const CellValue& v) {
  DateTimeParts p;
  if (!DateOf(v, p)) return f.Refuse("dates and times");
  char tmp[8];
  // Undoes the subtraction in DecodeFoxDateTime: 1970-01-01 is day 0 for DaysFromCivil and is
  // stored as 2440588.
  PutU32LE(tmp, static_cast<std::uint32_t>(DaysFromCivil(p.year, p.month, p.day) + 2440588));
  PutU32LE(tmp + 4, static_cast<std::uint32_t>(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.fraction / 1000000));
  f.Put(tmp, 8);
  return true;
}

bool EncodeMemo(const FieldOut& f, const CellValue& v) {
  // No block is spent on an empty text; the blank reference left in the field reads back as NULL.
  if (v.kind == CellValue::Text && v.bytes.empty()) return true;
  if (!f.memo) {
    f.error = "the memo file of the table cannot be written";
    return false;
  }
  bool binary = v.kind == CellValue::Blob || f.field.type != 'M';
  // Text bound for an M field is converted to the code page; blobs and text for the other memo
  // types keep their bytes.
  std::string bytes = v.kind == CellValue::Text && !binary ? Utf8ToCodePage(v.bytes, f.header.codePage) : CellText(v);
  std::uint32_t block = f.memo->Add(bytes, binary);
  if (f.Width() == 4) {
    char tmp[4];
    PutU32LE(tmp, block);
    f.Put(tmp, 4);
    return true;
  }
  char buf[32];
  // The reference is right-aligned decimal text: block 12 in a field of 10 is eight spaces and
  // "12".
  std::snprintf(buf, sizeof buf, "%*u", static_cast<int>(f.Width()), block);
  if (std::strlen(buf) > f.Width()) return f.TooLong("memo reference");
  f.Put(buf, f.Width());
  return true;
}

// Visual FoxPro's B is a double; elsewhere B is a binary memo.
bool EncodeDoubleOrBinaryMemo(const FieldOut& f, const CellValue& v) {
  if (!f.header.visualFoxPro) return EncodeMemo(f, v);
  double d;
  if (!CellNumber(v, d)) return f.Refuse("numbers");
  f.Put(&d, 8);
  return true;
}

bool EncodeVarbinary(const FieldOut& f, const CellValue& v) {
  if (v.bytes.size() > f.Width()) return f.TooLong("of " + std::to_string(v.bytes.size()) + " bytes");
  f.Put(v.bytes.data(), v.bytes.size());
  return true;
}

struct FieldKind {
  char type;
  FieldEncoder encode;
  // Blank bytes are zeros rather than spaces.
  bool binary;
  // The field's blank form is not its NULL: logicals write '?'.
  char nullMark;
};

constexpr FieldKind kFieldKinds[] = {
    {'C', EncodeCharacter, false, 0}, {'V', EncodeCharacter, false, 0}, {'N', EncodeNumeric, false, 0},
    {'F', EncodeNumeric, false, 0},   {'D', EncodeDate, false, 0},      {'L', EncodeLogical, false, '?'},
    {'I', EncodeInteger, true, 0},    {'+', EncodeInteger, true, 0},    {'Y', EncodeCurrency, true, 0},
    {'T', EncodeDateTime, true, 0},   {'B', EncodeDoubleOrBinaryMemo, false, 0},
    {'M', EncodeMemo, false, 0},      {'G', EncodeMemo, false, 0},      {'P', EncodeMemo, false, 0},
    {'W', EncodeMemo, false, 0},      {'Q', EncodeVarbinary, true, 0},
};

const FieldKind* FindKind(char type) {
  for (const auto& k : kFieldKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// Zeros for binary fields; memo references of four bytes are binary too.
bool BlankIsZero(const FieldKind& kind, const DbfField& field, const DbfHeader& header) {
  // B is tested by itself because its blank form depends on the table and the field length, not on
  // the binary mark of its entry.
  if (kind.type == 'B') return header.visualFoxPro || field.length == 4;
  if (kind.encode == EncodeMemo) return field.length == 4;
  return kind.binary;
}

}  // namespace

CMemoWriter::CMemoWriter(MemoKind kind, std::string_view memoTemplate) : kind_(kind) {
  if (kind == MemoKind::FoxPro) {
    // Used when the template gives no size. Bytes 6 and 7 hold it big-endian, so 00 40 is 64.
    blockSize_ = 64;
    if (memoTemplate.size() >= 8) {
      std::uint32_t size = (static_cast<unsigned char>(memoTemplate[6]) << 8) | static_cast<unsigned char>(memoTemplate[7]);
      if (size > 0) blockSize_ = size;
    }
  } else if (kind == MemoKind::Dbase4 && memoTemplate.size() >= 22) {
    // The size is little-endian here and accepted only as a multiple of 64, the rule CDbfMemo
    // applies on reading; otherwise 512 stays.
    std::uint32_t size = static_cast<unsigned char>(memoTemplate[20]) | (static_cast<unsigned char>(memoTemplate[21]) << 8);
    if (size >= 64 && size % 64 == 0) blockSize_ = size;
  }
  // Keep the original header block (it names the table and block size).
  const std::size_t headerSize = 512;
  data_.assign(headerSize, '\0');
  if (!memoTemplate.empty()) data_.replace(0, std::min(memoTemplate.size(), headerSize), memoTemplate.substr(0, headerSize));
  if (kind == MemoKind::FoxPro) {
    data_[6] = static_cast<char>((blockSize_ >> 8) & 0xFF);
    data_[7] = static_cast<char>(blockSize_ & 0xFF);
  } else if (kind == MemoKind::Dbase4) {
    PutU16LE(&data_[20], blockSize_);
  }
  // Memos must start on a block boundary. The header takes at least block 0, so the first memo
  // cannot get the number 0, which in a field means none.
  Pad();
}

std::uint32_t CMemoWriter::Add(std::string_view bytes, bool binary) {
  // Pad leaves data_ at a whole number of blocks, so the division is exact: 1024 bytes in blocks
  // of 512 give block 2.
  auto block = static_cast<std::uint32_t>(data_.size() / blockSize_);
  switch (kind_) {
    case MemoKind::FoxPro:
      AppendU32BE(data_, binary ? 2u : 1u);
      AppendU32BE(data_, static_cast<std::uint32_t>(bytes.size()));
      data_.append(bytes);
      break;
    case MemoKind::Dbase4:
      data_.append("\xFF\xFF\x08\x00", 4);
      // The stored length counts the 8 bytes of the entry's own header: a memo of 5 bytes stores
      // 13.
      AppendU32LE(data_, static_cast<std::uint32_t>(bytes.size() + 8));
      data_.append(bytes);
      break;
    default:
      data_.append(bytes);
      // No length is stored in this layout; reading ends at the first 0x1A.
      data_.append("\x1A\x1A", 2);
      break;
  }
  Pad();
  return block;
}

std::string CMemoWriter::Finish() {
  auto next = static_cast<std::uint32_t>(data_.size() / blockSize_);
  if (kind_ == MemoKind::FoxPro) PutU32BE(&data_[0], next);
  else PutU32LE(&data_[0], next);
  // Hands the buffer out, so the writer must not be used afterwards.
  return std::move(data_);
}

void CMemoWriter::Pad() {
  std::size_t rem = data_.size() % blockSize_;
  if (rem) data_.append(blockSize_ - rem, '\0');
}

bool EncodeDbfField(const DbfField& field, const DbfHeader& header, const CellValue& value, CMemoWriter* memo, char* out,
                    std::string& error) {
  const FieldKind* kind = FindKind(field.type);
  if (!kind) {
    error = std::string("fields of type '") + field.type + "' cannot be written";
    return false;
  }
  // The field is blanked before a value is written, so encoders may leave bytes untouched. After a
  // failed encoding the old content is gone as well.
  std::memset(out, BlankIsZero(*kind, field, header) ? 0 : ' ', field.length);
  if (value.kind == CellValue::Null) {
    if (kind->nullMark) out[0] = kind->nullMark;
    return true;
  }
  return kind->encode(FieldOut{field, header, memo, out, error}, value);
}

}  // namespace tavrin
