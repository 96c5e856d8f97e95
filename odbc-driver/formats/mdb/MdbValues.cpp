/*
 * Turns the stored forms of Access values into exact text, dates and UTF-8. Currency and numeric
 * values both go through one 128-bit digit routine and one that sets the point and sign, so no
 * value passes through floating point. The functions keep no state.
 */
#include "odbc-driver/formats/mdb/MdbValues.h"

#include <algorithm>
#include <cstdio>

#include "odbc-driver/CodePages.h"
#include "odbc-driver/formats/FileDates.h"

namespace tavrin {
namespace {

// Decimal digits of a 128-bit magnitude held as four 32-bit words, most significant first.
std::string Digits(std::uint32_t words[4]) {
  // Divides the whole number by 10 again and again, carrying the remainder from word to word, and
  // overwrites the words. 25 gives '5', then '2', reversed to "25"; zero gives "0".
  std::string digits;
  for (;;) {
    bool zero = true;
    std::uint64_t remainder = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint64_t part = (remainder << 32) | words[i];
      words[i] = static_cast<std::uint32_t>(part / 10);
      remainder = part % 10;
      zero = zero && words[i] == 0;
    }
    digits += static_cast<char>('0' + remainder);
    if (zero) break;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Pads so that a digit stands before the point: "5" with scale 4 becomes "00005", then "0.0005". A
// zero never gets a minus sign.
std::string WithDecimals(std::string digits, int scale, bool negative) {
  if (scale > 0) {
    if (digits.size() <= static_cast<std::size_t>(scale))
      digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
  }
  bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return (negative && !zero ? "-" : "") + digits;
}

}  // namespace

std::string AccessCurrencyText(std::int64_t value) {
  bool negative = value < 0;
  // The magnitude of the most negative value does not fit a signed 64-bit number.
  std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::uint32_t words[4] = {0, 0, static_cast<std::uint32_t>(magnitude >> 32), static_cast<std::uint32_t>(magnitude)};
  return WithDecimals(Digits(words), 4, negative);
}

// Byte 0 holds the sign in its top bit. The four words follow with the most significant first, but
// each has its low byte first.
std::string AccessNumericText(const unsigned char bytes[17], int scale) {
  std::uint32_t words[4];
  for (int w = 0; w < 4; ++w) {
    const unsigned char* p = bytes + 1 + 4 * w;
    words[w] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  return WithDecimals(Digits(words), std::clamp(scale, 0, 38), (bytes[0] & 0x80) != 0);
}

bool AccessDateTime(double stored, FileDateTime& out) {
  return FileDateTimeFromSerial(stored, -25569, out);  // day 0 is 1899-12-30
}

// The first three groups are stored low byte first, so their bytes are swapped; the rest are in
// order.
std::string AccessGuidText(const unsigned char b[16]) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return buf;
}

// After the mark FF FE a character takes one byte, and a zero byte switches between one and two
// bytes: FF FE 41 00 AC 20 00 42 gives "A€B". A unit cut off at the end is dropped.
std::string Jet4TextToUtf8(std::string_view s) {
  std::u16string units;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    bool compressed = true;
    for (std::size_t i = 2; i < s.size();) {
      if (byte(i) == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        units.push_back(static_cast<char16_t>(byte(i++)));
      } else if (i + 1 < s.size()) {
        units.push_back(static_cast<char16_t>(byte(i) | (byte(i + 1) << 8)));
        i += 2;
      } else {
        break;
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) units.push_back(static_cast<char16_t>(byte(i) | (byte(i + 1) << 8)));
  }
  return Utf16ToUtf8(units);
}

std::string Jet3TextToUtf8(std::string_view stored, unsigned codePage) {
  return CodePageToUtf8(stored, codePage == 0 ? 1252 : static_cast<int>(codePage));
}

}  // namespace tavrin
