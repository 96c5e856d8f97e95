#pragma once
// User-interface texts by numeric id from the string database "Resources.rs"
// in the working folder (a handheld database whose records are a big-endian
// 16-bit id followed by a zero-terminated Windows-1252 text).
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr const char* kResourceFileName = "Resources.rs";

// Replaces, in this order, backslash-r by CR, backslash-n by LF and
// backslash-t by TAB. There is no escape for the backslash itself.
std::string UnescapeResourceText(std::string_view text);

// The text of the first record carrying id in the string database at path, in
// UTF-8; unescaped when asked. Ids of 32768 and more are never found. A
// missing or unreadable file, a missing id or an empty record all give the
// empty text. A text that runs to the end of the file without its zero byte
// is taken up to the end.
std::string LookupStringInFile(const std::string& path, uint16_t id, bool unescape);

// LookupStringInFile on workingFolder/Resources.rs. The file is read on every
// call, so a replaced file is seen at once.
std::string LoadResourceString(const std::string& workingFolder, uint16_t id, bool unescape);

}  // namespace tavrin
