/*
 * Moves values between table cells and the C buffers of an ODBC application. For output,
 * ConvertToC settles nulls and the default type, then picks a converter from kToC; the converter
 * reads the cell as text, number or date parts and writes it with CopyPiece, PutInteger or Store.
 * For input, ConvertFromC turns a parameter buffer into a cell, with dates and times becoming
 * text. Problems are reported through ConvertStatus as SQLSTATE codes, and the offset passed
 * between calls records how much of a column has been delivered.
 */
#include "odbc-driver/Convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "odbc-driver/CodePages.h"
#include "odbc-driver/DateCalc.h"

namespace tavrin {
namespace {

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string ShortestDouble(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// A single-precision value: the shortest text that reads back as the same
// float (at most 9 significant digits), not the digits of its double.
std::string ShortestFloat(double d) {
  char buf[64];
  // The shortest digits come in scientific form; shown plainly (zeros added)
  // unless the exponent is far from 0.
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d), std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  std::size_t e = sci.find('e');
  if (e == std::string::npos) return sci;  // inf or nan
  int exponent = std::atoi(sci.c_str() + e + 1);
  bool negative = sci[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  // 0.00001 (exponent -5) and values with exponent 14 are still written plainly; beyond that the
  // scientific text is returned, sign included.
  if (exponent < -5 || exponent > 14) return sci;
  std::string out;
  if (exponent < 0) {
    // 0.05 arrives as 5e-02: one zero after the point, then the digit 5.
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    // 1500 arrives as 1.5e+03: the digits 15 need two zeros to fill four places.
    out = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    // 12.5 arrives as 1.25e+01: two digits go before the point, the rest after it.
    out = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." + digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  return negative ? "-" + out : out;
}

// The largest double has 309 digits before the point, so with sign, point and final NUL the buffer
// holds up to 200 decimals; snprintf cuts longer texts off.
std::string FixedDecimals(double d, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
  return buf;
}

// Appends zeros without scaling the value: 12 with two decimals becomes 12.00.
std::string IntegerWithDecimals(std::int64_t v, int decimals) {
  std::string s = std::to_string(v);
  if (decimals > 0) {
    s.push_back('.');
    s.append(static_cast<std::size_t>(decimals), '0');
  }
  return s;
}

// Numeric value of a cell; false when it is not a number.
bool NumberOf(const CellView& v, double& d, bool& isInteger, std::int64_t& i) {
  if (v.kind == CellValue::Integer) {
    i = v.integer;
    d = static_cast<double>(i);
    isInteger = true;
    return true;
  }
  if (v.kind == CellValue::Real) {
    d = v.real;
    isInteger = false;
    return true;
  }
  // Null and byte cells are not numbers, even when the bytes happen to be digits.
  if (v.kind != CellValue::Text) return false;
  std::string_view t = TrimView(v.bytes);
  if (t.empty() || t.size() > 400) return false;
  // from_chars accepts a leading minus but not a plus.
  std::string_view digits = t.front() == '+' ? t.substr(1) : t;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), i);
  // The whole text must be used up. 12.5 stops at the point, and an integer beyond 64 bits gives a
  // range error; both go on to strtod and become doubles.
  if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
    d = static_cast<double>(i);
    isInteger = true;
    return true;
  }
  // strtod needs a terminating NUL, which a view does not guarantee.
  std::string copy(t);
  char* end = nullptr;
  d = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != '\0') return false;
  isInteger = false;
  return true;
}

// Copies bytes piecewise into a character or binary buffer.
void CopyPiece(std::string_view all, SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator, std::size_t* offset,
               std::size_t terminator, ConvertStatus& status) {
  // The offset counts bytes of the converted data already delivered, not characters; a null offset
  // means the copy starts at the beginning.
  std::size_t start = offset ? *offset : 0;
  if (start > all.size()) start = all.size();
  std::string_view rest = all.substr(start);
  // Reports what was left before this piece, not what is copied. Ten characters read through a
  // 5-byte buffer give 10, 6 and 2 on three calls, which copy 4, 4 and 2; the first two also
  // report 01004.
  if (indicator) *indicator = static_cast<SQLLEN>(rest.size());
  std::size_t room = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
  std::size_t copy = 0;
  // A buffer too small for the terminator alone gets nothing written.
  if (room >= terminator) {
    copy = std::min(rest.size(), room - terminator);
    // Keeps UTF-16 units whole: a 7-byte buffer has 5 bytes beside the terminator, of which 4 are
    // used.
    if (terminator == 2) copy &= ~static_cast<std::size_t>(1);
    if (target) {
      std::memcpy(target, rest.data(), copy);
      if (terminator) std::memset(static_cast<char*>(target) + copy, 0, terminator);
    }
  }
  if (copy < rest.size()) status.Info("01004", "String data, right truncated");
  if (offset) *offset = start + copy;
}

// Checks the range before narrowing, because casting an out-of-range double to an integer is
// undefined. On an error neither the target nor the indicator is written.
template <typename T>
void PutInteger(double d, bool isInteger, std::int64_t i, SQLPOINTER target, SQLLEN* indicator, ConvertStatus& status) {
  if (isInteger) {
    // The upper bound is compared as unsigned because the maximum of uint64_t does not fit
    // int64_t; the test for i > 0 keeps negative values out of that comparison.
    if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
      status.Error("22003", "Numeric value out of range");
      return;
    }
    T v = static_cast<T>(i);
    if (target) std::memcpy(target, &v, sizeof v);
  } else {
    // The fraction goes before the range check, so 255.9 fits an unsigned byte as 255 with a
    // warning, while 256.0 is refused.
    double t = std::trunc(d);
    // Bounds as powers of two, so that the comparison itself is exact.
    const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
    // int8_t has 7 digits, giving -128 <= t < 128; uint8_t has 8, giving 0 <= t < 256.
    const double lower = std::numeric_limits<T>::is_signed ? -upper : 0.0;
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(t >= lower && t < upper)) {
      status.Error("22003", "Numeric value out of range");
      return;
    }
    T v = static_cast<T>(t);
    if (target) std::memcpy(target, &v, sizeof v);
    if (t != d) status.Info("01S07", "Fractional truncation");
  }
  if (indicator) *indicator = sizeof(T);
}

// Dates and times are held as text, so a cell of another kind has none.
bool DateTimeOf(const CellView& v, DateTimeParts& p) {
  if (v.kind != CellValue::Text) return false;
  return ParseDateTimeText(v.bytes, p);
}

void Today(int& y, int& m, int& d) {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  y = tm.tm_year + 1900;
  m = tm.tm_mon + 1;
  d = tm.tm_mday;
}

}  // namespace

// Gives 0 for types without a fixed size, such as character and binary data, and for unknown
// types.
SQLLEN FixedCTypeSize(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_BIT: case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT: return 1;
    case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: return 2;
    case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: return 4;
    case SQL_C_SBIGINT: case SQL_C_UBIGINT: return 8;
    case SQL_C_FLOAT: return 4;
    case SQL_C_DOUBLE: return 8;
    case SQL_C_DATE: case SQL_C_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TIME: case SQL_C_TYPE_TIME: return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_NUMERIC: return sizeof(SQL_NUMERIC_STRUCT);
    case SQL_C_GUID: return sizeof(SQLGUID);
    default: return 0;
  }
}

// Resolves SQL_C_DEFAULT in both directions. Types without a case here, SQL_NUMERIC and
// SQL_DECIMAL among them, travel as characters.
SQLSMALLINT DefaultCType(const SqlTypeInfo& type) {
  switch (type.sqlType) {
    case SQL_INTEGER: return SQL_C_SLONG;
    case SQL_SMALLINT: return SQL_C_SSHORT;
    case SQL_TINYINT: return type.isSigned ? SQL_C_STINYINT : SQL_C_UTINYINT;
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_DOUBLE: case SQL_FLOAT: return SQL_C_DOUBLE;
    case SQL_TYPE_DATE: case SQL_DATE: return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME: case SQL_TIME: return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return SQL_C_BINARY;
    default: return SQL_C_CHAR;
  }
}

// The text form behind the character types, and behind binary output of numbers. The column type
// matters as well as the cell kind: the integer 5 reads 5.00 in a numeric column with two
// decimals, and 5 in an integer column.
std::string CellText(const CellView& v, const SqlTypeInfo& type) {
  switch (v.kind) {
    case CellValue::Integer:
      if (type.family == TypeFamily::Numeric) return IntegerWithDecimals(v.integer, type.decimals);
      if (type.sqlType == SQL_REAL) return ShortestFloat(static_cast<double>(v.integer));
      return std::to_string(v.integer);
    case CellValue::Real:
      if (type.family == TypeFamily::Numeric) return FixedDecimals(v.real, type.decimals);
      // The limit lies below the int64_t maximum of about 9.22e18, so the cast cannot overflow.
      // Whole values thus appear without a point or exponent.
      if (type.family == TypeFamily::Integer && v.real == std::trunc(v.real) && std::fabs(v.real) < 9e18)
        return std::to_string(static_cast<std::int64_t>(v.real));
      // A value beyond the range of float cannot be narrowed and is shown with the digits of its
      // double.
      if (type.sqlType == SQL_REAL && std::fabs(v.real) <= std::numeric_limits<float>::max()) return ShortestFloat(v.real);
      return ShortestDouble(v.real);
    case CellValue::Text:
      return std::string(v.bytes);
    case CellValue::Blob: {
      static const char kHex[] = "0123456789ABCDEF";
      std::string out;
      out.reserve(v.bytes.size() * 2);
      // The unsigned type keeps c >> 4 within 0 to 15; a negative char would index before the
      // table. Byte 0x1F gives 1F.
      for (unsigned char c : v.bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      return out;
    }
    default:
      return std::string();
  }
}

namespace {

// What every converter to a C type gets.
struct ToC {
  // These members refer to the caller's objects, so a ToC must not outlive the call it is built
  // for.
  const CellView& value;
  const SqlTypeInfo& type;
  SQLPOINTER target;
  SQLLEN bufferLength;
  SQLLEN* indicator;
  std::size_t* offset;
  ConvertStatus& status;
};

// Copies bytes instead of assigning, so the application's buffer need not be aligned for T. The
// indicator is set even without a target.
template <typename T>
void Store(const ToC& c, const T& v) {
  if (c.target) std::memcpy(c.target, &v, sizeof v);
  if (c.indicator) *c.indicator = sizeof v;
}

// The text is built anew for each piece; the offset tells CopyPiece which part was already
// delivered. It must therefore come out the same on each call.
void ToChar(const ToC& c) {
  std::string text = CellText(c.value, c.type);
  CopyPiece(text, c.target, c.bufferLength, c.indicator, c.offset, 1, c.status);
}

void ToWideChar(const ToC& c) {
  std::u16string wide;
  AppendUtf16(wide, CellText(c.value, c.type));
  // Two bytes per unit: length, offset and indicator all count bytes here.
  std::string_view bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  CopyPiece(bytes, c.target, c.bufferLength, c.indicator, c.offset, 2, c.status);
}

// Text and byte cells deliver their stored bytes. Numbers deliver the characters of their text,
// not their machine representation, and no terminator is added.
void ToBinary(const ToC& c) {
  if (c.value.kind == CellValue::Text || c.value.kind == CellValue::Blob) {
    CopyPiece(c.value.bytes, c.target, c.bufferLength, c.indicator, c.offset, 0, c.status);
    return;
  }
  std::string text = CellText(c.value, c.type);
  CopyPiece(text, c.target, c.bufferLength, c.indicator, c.offset, 0, c.status);
}

// The cell as a number for the numeric C types; false (22018) when it is none.
struct Number {
  double d = 0;
  bool isInteger = false;
  std::int64_t i = 0;
};
// Reports the error itself, so a converter just returns on false.
bool NumberFor(const ToC& c, Number& n) {
  if (NumberOf(c.value, n.d, n.isInteger, n.i)) return true;
  c.status.Error("22018", "Invalid character value for the requested type");
  return false;
}

template <typename T>
void ToInteger(const ToC& c) {
  Number n;
  if (NumberFor(c, n)) PutInteger<T>(n.d, n.isInteger, n.i, c.target, c.indicator, c.status);
}

// The plain one-byte type takes the column's signedness: an unsigned byte
// column (Access Byte) delivers 0 to 255.
void ToTinyInteger(const ToC& c) {
  if (c.type.family == TypeFamily::Integer && !c.type.isSigned) ToInteger<std::uint8_t>(c);
  else ToInteger<std::int8_t>(c);
}

// Takes values from 0 up to, but not including, 2: 1.5 gives 1 and 0.5 gives 0, both with a
// truncation warning, while -1 and 2 are out of range.
void ToBit(const ToC& c) {
  Number n;
  if (!NumberFor(c, n)) return;
  if (n.d < 0 || n.d >= 2) {
    c.status.Error("22003", "Numeric value out of range");
    return;
  }
  unsigned char b = n.d >= 1 ? 1 : 0;
  if (n.d != 0 && n.d != 1) c.status.Info("01S07", "Fractional truncation");
  Store(c, b);
}

void ToFloat(const ToC& c) {
  Number n;
  if (!NumberFor(c, n)) return;
  // Infinity is refused here as well; digits lost by rounding to float are not reported.
  if (std::fabs(n.d) > std::numeric_limits<float>::max()) {
    c.status.Error("22003", "Numeric value out of range");
    return;
  }
  Store(c, static_cast<float>(n.d));
}

void ToDouble(const ToC& c) {
  Number n;
  if (NumberFor(c, n)) Store(c, n.d);
}

// Stores sign and magnitude separately, the magnitude as an integer scaled by the column's
// decimals. 12.34 with two decimals becomes 1234, or 0x04D2, so val starts with D2 04.
void ToNumeric(const ToC& c) {
  Number n;
  if (!NumberFor(c, n)) return;
  SQL_NUMERIC_STRUCT out {};
  int scale = c.type.family == TypeFamily::Numeric ? c.type.decimals : 0;
  out.precision = static_cast<SQLCHAR>(c.type.family == TypeFamily::Numeric ? c.type.columnSize : 38);
  out.scale = static_cast<SQLSCHAR>(scale);
  out.sign = n.d < 0 ? 0 : 1;
  // Integers come from n.i because n.d has only 53 significant bits.
  long double scaled = std::fabs(static_cast<long double>(n.isInteger ? static_cast<long double>(n.i) : n.d));
  for (int k = 0; k < scale; ++k) scaled *= 10;
  // Scaling a binary fraction can land just beside the whole number; cutting it off instead of
  // rounding could lose one unit.
  scaled = std::roundl(scaled);
  // Only 64 bits of magnitude are produced, and a larger value must not reach the cast below.
  if (scaled >= 18446744073709551615.0L) {
    c.status.Error("22003", "Numeric value out of range");
    return;
  }
  auto u = static_cast<std::uint64_t>(scaled);
  // Lowest byte first, as ODBC lays out val; the upper eight bytes stay zero from the initializer.
  for (int k = 0; k < 8; ++k) out.val[k] = static_cast<SQLCHAR>((u >> (8 * k)) & 0xFF);
  Store(c, out);
}

// The cell as date/time parts; false (22018) when it is none.
bool PartsFor(const ToC& c, DateTimeParts& p) {
  if (DateTimeOf(c.value, p)) return true;
  c.status.Error("22018", "Invalid character value for the requested type");
  return false;
}

// A cell with only a time is refused, since it has no day to deliver. A time other than midnight
// is dropped with a warning.
void ToDate(const ToC& c) {
  DateTimeParts p;
  if (!PartsFor(c, p)) return;
  if (!p.hasDate) {
    c.status.Error("22018", "Invalid character value for the requested type");
    return;
  }
  SQL_DATE_STRUCT s {static_cast<SQLSMALLINT>(p.year), static_cast<SQLUSMALLINT>(p.month), static_cast<SQLUSMALLINT>(p.day)};
  if (p.hasTime && (p.hour || p.minute || p.second || p.fraction)) c.status.Info("01S07", "Fractional truncation");
  Store(c, s);
}

void ToTime(const ToC& c) {
  DateTimeParts p;
  if (!PartsFor(c, p)) return;
  SQL_TIME_STRUCT s {static_cast<SQLUSMALLINT>(p.hour), static_cast<SQLUSMALLINT>(p.minute), static_cast<SQLUSMALLINT>(p.second)};
  // Only a lost fraction of a second is reported; a date in the cell is left out without a
  // warning.
  if (p.fraction) c.status.Info("01S07", "Fractional truncation");
  Store(c, s);
}

void ToTimestamp(const ToC& c) {
  DateTimeParts p;
  if (!PartsFor(c, p)) return;
  // A time without a date gets the current local date, as ODBC prescribes for time to timestamp.
  if (!p.hasDate) Today(p.year, p.month, p.day);
  SQL_TIMESTAMP_STRUCT s {};
  s.year = static_cast<SQLSMALLINT>(p.year);
  s.month = static_cast<SQLUSMALLINT>(p.month);
  s.day = static_cast<SQLUSMALLINT>(p.day);
  s.hour = static_cast<SQLUSMALLINT>(p.hour);
  s.minute = static_cast<SQLUSMALLINT>(p.minute);
  s.second = static_cast<SQLUSMALLINT>(p.second);
  // Copied without scaling, so DateTimeParts must hold it in the ODBC unit, billionths of a
  // second.
  s.fraction = p.fraction;
  Store(c, s);
}

struct ToCEntry {
  SQLSMALLINT cType;
  void (*convert)(const ToC&);
  bool piecewise;  // character and binary data continue where SQLGetData stopped
};

// ConvertToC takes the row whose type matches. The piecewise flag must be true for converters that
// use CopyPiece, because otherwise the offset is set to 1 first and the first byte would be
// skipped.
constexpr ToCEntry kToC[] = {
    {SQL_C_CHAR, ToChar, true},
    {SQL_C_WCHAR, ToWideChar, true},
    {SQL_C_BINARY, ToBinary, true},
    {SQL_C_TINYINT, ToTinyInteger, false},
    {SQL_C_STINYINT, ToInteger<std::int8_t>, false},
    {SQL_C_UTINYINT, ToInteger<std::uint8_t>, false},
    {SQL_C_SHORT, ToInteger<std::int16_t>, false},
    {SQL_C_SSHORT, ToInteger<std::int16_t>, false},
    {SQL_C_USHORT, ToInteger<std::uint16_t>, false},
    {SQL_C_LONG, ToInteger<std::int32_t>, false},
    {SQL_C_SLONG, ToInteger<std::int32_t>, false},
    {SQL_C_ULONG, ToInteger<std::uint32_t>, false},
    {SQL_C_SBIGINT, ToInteger<std::int64_t>, false},
    {SQL_C_UBIGINT, ToInteger<std::uint64_t>, false},
    {SQL_C_BIT, ToBit, false},
    {SQL_C_FLOAT, ToFloat, false},
    {SQL_C_DOUBLE, ToDouble, false},
    {SQL_C_NUMERIC, ToNumeric, false},
    {SQL_C_DATE, ToDate, false},
    {SQL_C_TYPE_DATE, ToDate, false},
    {SQL_C_TIME, ToTime, false},
    {SQL_C_TYPE_TIME, ToTime, false},
    {SQL_C_TIMESTAMP, ToTimestamp, false},
    {SQL_C_TYPE_TIMESTAMP, ToTimestamp, false},
};

}  // namespace

// Delivers one cell. For piecewise types the offset is the number of bytes already delivered; for
// the others the value 1 only marks the column as used. A null offset means that no continuation
// is tracked.
void ConvertToC(const CellView& v, const SqlTypeInfo& type, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                SQLLEN* indicator, std::size_t* offset, ConvertStatus& status) {
  if (v.kind == CellValue::Null) {
    if (!indicator) {
      status.Error("22002", "Indicator variable required but not supplied");
      return;
    }
    *indicator = SQL_NULL_DATA;
    // Set only after the indicator check, so a call that failed for want of an indicator leaves
    // the offset as it was.
    if (offset) *offset = 1;  // a second call for the column gives no data
    return;
  }
  // Must come before the search, since the table has no row for SQL_C_DEFAULT.
  if (cType == SQL_C_DEFAULT) cType = DefaultCType(type);
  for (const auto& entry : kToC) {
    if (entry.cType != cType) continue;
    // Set before converting, so the column counts as delivered even when the conversion reports an
    // error.
    if (!entry.piecewise && offset) *offset = 1;  // fixed-size data comes in one piece
    entry.convert(ToC{v, type, target, bufferLength, indicator, offset, status});
    return;
  }
  if (offset) *offset = 1;
  status.Error("HY003", "Program type out of range");
}

// Reads one parameter into out. A null pointer or SQL_NULL_DATA gives a null cell; false is
// returned only together with an error in status. The SQL type matters in two places: resolving
// SQL_C_DEFAULT and choosing the text form of a timestamp.
bool ConvertFromC(SQLSMALLINT cType, const SqlTypeInfo& sqlType, SQLPOINTER value, SQLLEN bufferLength, SQLLEN indicator,
                  CellValue& out, ConvertStatus& status) {
  if (indicator == SQL_NULL_DATA || !value) {
    out.SetNull();
    return true;
  }
  if (cType == SQL_C_DEFAULT) cType = DefaultCType(sqlType);
  auto* p = static_cast<const char*>(value);
  switch (cType) {
    case SQL_C_CHAR: {
      std::size_t n;
      // With a known buffer size the search for the NUL stops at its end, since a full buffer may
      // hold none. Other negative indicators give an empty text.
      if (indicator == SQL_NTS) n = bufferLength > 0 ? strnlen(p, static_cast<std::size_t>(bufferLength)) : std::strlen(p);
      else n = indicator >= 0 ? static_cast<std::size_t>(indicator) : 0;
      if (bufferLength > 0 && n > static_cast<std::size_t>(bufferLength)) n = static_cast<std::size_t>(bufferLength);
      out.SetText(std::string_view(p, n));
      return true;
    }
    case SQL_C_WCHAR: {
      auto* w = static_cast<const char16_t*>(value);
      std::size_t n = 0;
      if (indicator == SQL_NTS) {
        // Both bufferLength and the indicator count bytes, so they are halved to get UTF-16 units.
        std::size_t limit = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) / 2 : static_cast<std::size_t>(-1);
        while (n < limit && w[n]) ++n;
      } else {
        n = indicator >= 0 ? static_cast<std::size_t>(indicator) / 2 : 0;
      }
      out.SetText(Utf16ToUtf8(std::u16string_view(w, n)));
      return true;
    }
    case SQL_C_BINARY: {
      // Bytes have no terminator to search for, so a negative indicator, SQL_NTS included, gives
      // an empty value.
      std::size_t n = indicator >= 0 ? static_cast<std::size_t>(indicator) : 0;
      out.SetBlob(std::string_view(p, n));
      return true;
    }
    case SQL_C_BIT: out.SetInteger(*reinterpret_cast<const unsigned char*>(p) ? 1 : 0); return true;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: out.SetInteger(*reinterpret_cast<const signed char*>(p)); return true;
    case SQL_C_UTINYINT: out.SetInteger(*reinterpret_cast<const unsigned char*>(p)); return true;
    case SQL_C_SHORT:
    // memcpy because a parameter buffer need not be aligned for the type; the same holds for the
    // other multi-byte types.
    case SQL_C_SSHORT: { std::int16_t v; std::memcpy(&v, p, 2); out.SetInteger(v); return true; }
    case SQL_C_USHORT: { std::uint16_t v; std::memcpy(&v, p, 2); out.SetInteger(v); return true; }
    case SQL_C_LONG:
    case SQL_C_SLONG: { std::int32_t v; std::memcpy(&v, p, 4); out.SetInteger(v); return true; }
    case SQL_C_ULONG: { std::uint32_t v; std::memcpy(&v, p, 4); out.SetInteger(v); return true; }
    case SQL_C_SBIGINT: { std::int64_t v; std::memcpy(&v, p, 8); out.SetInteger(v); return true; }
    case SQL_C_UBIGINT: {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      // A cell's integer is signed 64-bit, so larger values are kept as reals and may lose their
      // last digits.
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) out.SetReal(static_cast<double>(v));
      else out.SetInteger(static_cast<std::int64_t>(v));
      return true;
    }
    case SQL_C_FLOAT: { float v; std::memcpy(&v, p, 4); out.SetReal(v); return true; }
    case SQL_C_DOUBLE: { double v; std::memcpy(&v, p, 8); out.SetReal(v); return true; }
    case SQL_C_NUMERIC: {
      SQL_NUMERIC_STRUCT n;
      std::memcpy(&n, p, sizeof n);
      long double v = 0;
      // The lowest byte comes first, so reading starts at the top. D2 04 with scale 2 gives 4 *
      // 256 + 210 = 1234, then 12.34.
      for (int k = 15; k >= 0; --k) v = v * 256 + n.val[k];
      for (int k = 0; k < n.scale; ++k) v /= 10;
      // In the ODBC structure a sign of 0 means negative and 1 positive.
      if (!n.sign) v = -v;
      out.SetReal(static_cast<double>(v));
      return true;
    }
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE: {
      SQL_DATE_STRUCT s;
      std::memcpy(&s, p, sizeof s);
      // Checked before formatting, so an impossible date does not become cell text.
      if (!IsValidDate(s.year, s.month, s.day)) {
        status.Error("22007", "Invalid date value");
        return false;
      }
      out.SetText(FormatDate(s.year, s.month, s.day));
      return true;
    }
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME: {
      SQL_TIME_STRUCT s;
      std::memcpy(&s, p, sizeof s);
      // The fields are unsigned, so upper limits are enough; a leap second of 60 is refused.
      if (s.hour > 23 || s.minute > 59 || s.second > 59) {
        status.Error("22007", "Invalid time value");
        return false;
      }
      out.SetText(FormatTime(s.hour, s.minute, s.second));
      return true;
    }
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT s;
      std::memcpy(&s, p, sizeof s);
      if (!IsValidDate(s.year, s.month, s.day) || s.hour > 23 || s.minute > 59 || s.second > 59) {
        status.Error("22007", "Invalid timestamp value");
        return false;
      }
      DateTimeParts parts;
      parts.year = s.year;
      parts.month = s.month;
      parts.day = s.day;
      parts.hour = s.hour;
      parts.minute = s.minute;
      parts.second = s.second;
      parts.fraction = s.fraction;
      // A date column gets only the date, so that its cells keep one text form.
      if (sqlType.family == TypeFamily::Date) out.SetText(FormatDate(s.year, s.month, s.day));
      else out.SetText(FormatTimestamp(parts));
      return true;
    }
    default:
      status.Error("HY003", "Program type out of range");
      return false;
  }
}

}  // namespace tavrin
