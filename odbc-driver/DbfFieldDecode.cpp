/*
 * Turns the raw bytes of one dBase or FoxPro field into a CellValue. DecoderForField picks a
 * function by the field's type, and CDbfTableSource keeps that pointer and calls it for the live
 * records with the field's bytes and a DbfDecodeContext. A number, date or flag that cannot be
 * read becomes NULL and the decoder still returns true; DecodeMemo is the one decoder that can
 * return false, with the reason in the context's error. The context also carries the record for
 * the length bits, a scratch string reused between numbers, and the flag for a missing memo file.
 */
#include "odbc-driver/DbfFieldDecode.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "odbc-driver/ByteOrder.h"
#include "odbc-driver/CodePages.h"
#include "odbc-driver/DateCalc.h"

namespace tavrin {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// A V or Q value shorter than its field stores its length in the last byte,
// marked by its bit in _NullFlags.
std::string_view VaryingPart(const DbfField& f, std::string_view raw, const DbfDecodeContext& c) {
  // With the bit clear the value fills the whole field and its last byte is data.
  if (f.varLengthBit < 0 || raw.empty() || !DbfNullFlagSet(c.header, c.record, f.varLengthBit)) return raw;
  std::size_t n = static_cast<unsigned char>(raw.back());
  // A field of 10 bytes ending in 3 yields its first 3 bytes. The length is capped at 9, since the
  // last byte is not part of the value.
  return raw.substr(0, std::min(n, raw.size() - 1));
}

// dBase 7 stores numbers big-endian with the sign bit flipped, so that the
// bytes sort as the numbers do: a set sign bit marks a positive number,
// a negative one has all its bits inverted.
double Dbase7Double(std::string_view raw) {
  std::uint64_t bits = U64BE(raw, 0);
  bits = (bits & 0x8000000000000000ull) ? (bits & ~0x8000000000000000ull) : ~bits;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Trailing blanks are padding and go before the conversion to UTF-8; leading ones are kept as part
// of the value.
bool DecodeText(const DbfField& f, std::string_view raw, DbfDecodeContext& c, CellValue& v) {
  std::string_view text = VaryingPart(f, raw, c);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  v.kind = CellValue::Text;
  v.bytes = CodePageToUtf8(text, c.header.codePage);
  return true;
}

bool DecodeNumber(const DbfField& f, std::string_view raw, DbfDecodeContext& c, CellValue& v) {
  std::string_view t = TrimBlanks(raw);
  while (!t.empty() && t.front() == '*') t.remove_prefix(1);
  while (!t.empty() && t.back() == '*') t.remove_suffix(1);
  // A field of blanks or asterisks holds no number and reads as NULL.
  if (t.empty()) {
    v.SetNull();
    return true;
  }
  // Whole numbers are read as 64-bit integers, since a double would lose digits above 2^53.
  // from_chars takes no plus sign, so it is skipped. Text that does not fit, such as "1.5", goes
  // on to strtod below.
  if (f.type == 'N' && f.decimals == 0) {
    std::int64_t n = 0;
    std::string_view digits = t.front() == '+' ? t.substr(1) : t;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec == std::errc() && p == digits.data() + digits.size()) {
      v.SetInteger(n);
      return true;
    }
  }
  // strtod needs a terminated string, which a view into the record is not, so the text is copied.
  // A decimal comma becomes a point: "12,5" turns into "12.5".
  c.scratch.assign(t);
  for (char& ch : c.scratch)
    if (ch == ',') ch = '.';
  char* end = nullptr;
  double d = std::strtod(c.scratch.c_str(), &end);
  if (end == c.scratch.c_str() || *end != '\0' || !std::isfinite(d)) v.SetNull();
  else v.SetReal(d);
  return true;
}

bool DecodeDate(const DbfField&, std::string_view raw, DbfDecodeContext&, CellValue& v) {
  auto num = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (raw[i] < '0' || raw[i] > '9') return false;
      out = out * 10 + (raw[i] - '0');
    }
    return true;
  };
  int y, m, d;
  // The length is tested first because num indexes raw without a check. Blank dates and impossible
  // ones such as 20230230 become NULL.
  if (raw.size() >= 8 && num(0, 4, y) && num(4, 2, m) && num(6, 2, d) && IsValidDate(y, m, d))
    v.SetText(FormatDate(y, m, d));
  else
    v.SetNull();
  return true;
}

bool DecodeLogical(const DbfField&, std::string_view raw, DbfDecodeContext&, CellValue& v) {
  char c = raw[0];
  // strchr also finds the terminating zero, so a zero byte must be ruled out first or it would
  // read as true.
  if (c && std::strchr("TtYy", c)) v.SetInteger(1);
  else if (c && std::strchr("FfNn", c)) v.SetInteger(0);
  else v.SetNull();
  return true;
}

bool DecodeInteger(const DbfField&, std::string_view raw, DbfDecodeContext& c, CellValue& v) {
  // dBase 7 stores the number big-endian with the sign bit flipped: bytes 80 00 00 05 read as 5.
  if (raw.size() < 4) v.SetNull();
  else if (IsDbase7Version(c.header.version)) v.SetInteger(static_cast<std::int32_t>(U32BE(raw, 0) ^ 0x80000000u));
  else v.SetInteger(static_cast<std::int32_t>(U32LE(raw, 0)));
  return true;
}

bool DecodeCurrency(const DbfField&, std::string_view raw, DbfDecodeContext&, CellValue& v) {
  if (raw.size() < 8) v.SetNull();
  else v.SetReal(static_cast<double>(static_cast<std::int64_t>(U64LE(raw, 0))) / 10000.0);
  return true;
}

// FoxPro date-time: a Julian day number and milliseconds of the day.
bool DecodeFoxDateTime(const DbfField&, std::string_view raw, DbfDecodeContext&, CellValue& v) {
  v.SetNull();
  if (raw.size() < 8 || TrimBlanks(raw).empty()) return true;
  std::uint32_t julian = U32LE(raw, 0);
  std::uint32_t ms = U32LE(raw, 4);
  if (julian == 0 || ms >= 86400000u) return true;
  DateTimeParts p;
  // Day 2440588 is 1970-01-01, so subtracting it gives the day number CivilFromDays expects.
  CivilFromDays(static_cast<std::int64_t>(julian) - 2440588, p.year, p.month, p.day);
  if (!IsValidDate(p.year, p.month, p.day)) return true;
  p.hour = static_cast<int>(ms / 3600000u);
  p.minute = static_cast<int>(ms / 60000u % 60u);
  p.second = static_cast<int>(ms / 1000u % 60u);
  p.fraction = ms % 1000u * 1000000u;
  v.SetText(FormatTimestamp(p));
  return true;
}

// 'O' exists only in dBase 7 tables, whatever the version byte says.
bool DecodeDbase7Double(const DbfField&, std::string_view raw, DbfDecodeContext&, CellValue& v) {
  double d = raw.size() < 8 ? NAN : Dbase7Double(raw);
  if (std::isfinite(d)) v.SetReal(d);
  else v.SetNull();
  return true;
}

// dBase 7 timestamps count milliseconds from day 0 of the Julian calendar.
bool DecodeDbase7Timestamp(const DbfField&, std::string_view raw, DbfDecodeContext&, CellValue& v) {
  v.SetNull();
  if (raw.size() < 8) return true;
  double days = Dbase7Double(raw) / 86400000.0;
  // The limits are 0001-01-01 and 9999-12-31 as day numbers; they keep the cast below in range and
  // the year within four digits.
  if (!std::isfinite(days) || days < 1721426.0 || days > 5373484.0) return true;
  double whole = std::floor(days);
  DateTimeParts p;
  CivilFromDays(static_cast<std::int64_t>(whole) - 2440588, p.year, p.month, p.day);
  auto msOfDay = static_cast<std::int64_t>(std::llround((days - whole) * 86400000.0));
  // Rounding can reach a full day, which would print as hour 24.
  if (msOfDay >= 86400000) msOfDay = 86399999;
  p.hour = static_cast<int>(msOfDay / 3600000);
  p.minute = static_cast<int>(msOfDay / 60000 % 60);
  p.second = static_cast<int>(msOfDay / 1000 % 60);
  v.SetText(FormatTimestamp(p));
  return true;
}

// Visual FoxPro 'B': a little-endian double.
bool DecodeFoxDouble(const DbfField&, std::string_view raw, DbfDecodeContext&, CellValue& v) {
  if (raw.size() < 8) {
    v.SetNull();
    return true;
  }
  std::uint64_t bits = U64LE(raw, 0);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  if (std::isfinite(d)) v.SetReal(d);
  else v.SetNull();
  return true;
}

// Memo, general, picture and binary fields: a block number in the memo file.
bool DecodeMemo(const DbfField& f, std::string_view raw, DbfDecodeContext& c, CellValue& v) {
  std::uint32_t block = 0;
  // Four-byte fields hold the block as a little-endian number, others as decimal text padded with
  // blanks. A blank field leaves block at 0, which means no memo.
  if (raw.size() == 4) {
    block = U32LE(raw, 0);
  } else {
    std::string_view t = TrimBlanks(raw);
    if (!t.empty()) {
      auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), block);
      if (ec != std::errc() || p != t.data() + t.size()) {
        c.error = "field " + f.name + " holds an invalid memo reference";
        return false;
      }
    }
  }
  if (block == 0) {
    v.SetNull();
    return true;
  }
  if (!c.memo) {
    // Delivered empty; the table source warns once that the memo file is missing.
    c.memoMissing = true;
    v.SetNull();
    return true;
  }
  const bool textField = f.type == 'M';
  bool binary = false;
  std::string memoError;
  // The last argument tells Read not to look for end-of-text marks in binary fields, where such
  // bytes may be data.
  if (!c.memo->Read(block, v.bytes, binary, memoError, !textField)) {
    c.error = "field " + f.name + ": " + memoError;
    return false;
  }
  if (textField && !binary) {
    v.kind = CellValue::Text;
    v.bytes = CodePageToUtf8(v.bytes, c.header.codePage);
  } else {
    v.kind = CellValue::Blob;
  }
  return true;
}

bool DecodeVarbinary(const DbfField& f, std::string_view raw, DbfDecodeContext& c, CellValue& v) {
  v.SetBlob(VaryingPart(f, raw, c));
  return true;
}

bool DecodeUnknown(const DbfField&, std::string_view, DbfDecodeContext&, CellValue& v) {
  v.SetNull();
  return true;
}

struct DecoderEntry {
  char type;
  DbfFieldDecoder decode;
};

// DecoderForField takes the first match. The entry for B serves the tables that are not Visual
// FoxPro's.
constexpr DecoderEntry kDecoders[] = {
    {'C', DecodeText},      {'V', DecodeText},        {'N', DecodeNumber},          {'F', DecodeNumber},
    {'D', DecodeDate},      {'L', DecodeLogical},     {'I', DecodeInteger},         {'+', DecodeInteger},
    {'Y', DecodeCurrency},  {'T', DecodeFoxDateTime}, {'O', DecodeDbase7Double},    {'@', DecodeDbase7Timestamp},
    {'B', DecodeMemo},      {'M', DecodeMemo},        {'G', DecodeMemo},            {'P', DecodeMemo},
    {'W', DecodeMemo},      {'Q', DecodeVarbinary},
};

}  // namespace

DbfFieldDecoder DecoderForField(const DbfField& f, const DbfHeader& h) {
  if (f.type == 'B' && h.visualFoxPro) return DecodeFoxDouble;  // a binary memo elsewhere
  for (const auto& d : kDecoders)
    if (d.type == f.type) return d.decode;
  return DecodeUnknown;
}

}  // namespace tavrin
