/*
 * Converts text between UTF-8, Windows-1252 and UTF-16, decoding and encoding through the utf8
 * helpers and using one table for bytes 0x80 to 0x9F in both directions.
 */
#include "platform/CodePage.h"

#include <array>
#include <cstdint>

#include "platform/Utf8Codec.h"

namespace tavrin {
namespace {

// Unicode code points of bytes 0x80..0x9F in Windows-1252.
constexpr std::array<char32_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    // The loop relies on Decode moving i past a broken sequence too, since nothing else advances
    // it.
    if (!utf8::Decode(utf8, i, cp)) {
      out.push_back('?');
      continue;
    }
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // The byte is the table position plus 0x80: U+20AC is entry 0 and becomes 0x80. A character
    // not found keeps '?'.
    char mapped = '?';
    for (size_t k = 0; k < kHighTable.size(); ++k) {
      if (kHighTable[k] == cp) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.push_back(mapped);
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() + cp1252.size() / 4);
  for (char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (b < 0xA0) {
      // Byte 0x93 reads entry 19, U+201C.
      utf8::Append(out, kHighTable[b - 0x80]);
    } else {
      // From 0xA0 up, byte and code point have the same value.
      utf8::Append(out, b);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) { return utf8::IsValid(text); }

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  utf8::AppendAsUtf16(out, utf8);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) { return utf8::FromUtf16(utf16); }

}  // namespace tavrin
