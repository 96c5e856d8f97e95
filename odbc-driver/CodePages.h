#pragma once
// Conversion between the code pages of desktop files and UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// Windows code page number of a dBase language-driver byte; 0 when the byte
// is 0 or unknown: such texts are taken as UTF-8 when they are valid UTF-8,
// else as Windows-1252, and written as UTF-8.
int CodePageOfLanguageDriver(std::uint8_t languageDriver);

// True when texts in this code page can be converted.
bool KnownCodePage(int codePage);

// The character a byte stands for in a single-byte code page (U+FFFD when
// the page leaves it undefined).
std::uint32_t CodePointOfByte(unsigned char byte, int codePage);

// Text in the given code page to UTF-8. Bytes the code page does not define
// become U+FFFD. Code page 65001 is UTF-8 itself (invalid sequences replaced);
// code page 0 is UTF-8 when valid, else Windows-1252.
std::string CodePageToUtf8(std::string_view text, int codePage);

// UTF-8 to the given code page; a character outside it becomes '?'.
std::string Utf8ToCodePage(std::string_view utf8, int codePage);

// Replaces invalid UTF-8 sequences by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// UTF-16 to UTF-8, pairing surrogates; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends UTF-8 as UTF-16; an invalid byte becomes U+FFFD.
void AppendUtf16(std::u16string& out, std::string_view utf8);

}  // namespace tavrin
