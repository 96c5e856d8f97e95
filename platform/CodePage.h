#pragma once
// Texts inside handheld files and string databases are Windows-1252, the
// device software speaks UTF-16; the program works in UTF-8. These convert at
// those boundaries.
#include <string>
#include <string_view>

namespace tavrin {

// UTF-8 to Windows-1252. A character outside the code page (or a broken
// UTF-8 sequence) becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// Windows-1252 to UTF-8. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value,
// so every byte survives a round trip.
std::string Cp1252ToUtf8(std::string_view cp1252);

// True when the text is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// UTF-8 to UTF-16. A broken UTF-8 sequence becomes U+FFFD rather than being
// dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8, pairing surrogates; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace tavrin
