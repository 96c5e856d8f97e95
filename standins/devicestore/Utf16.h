#pragma once
// The device software speaks UTF-16; the store keeps UTF-8. A broken
// sequence becomes U+FFFD rather than being dropped silently.
#include <string>
#include <string_view>

namespace tavrin {

std::u16string StoreUtf8ToUtf16(std::string_view utf8);
std::string StoreUtf16ToUtf8(std::u16string_view utf16);
// Length of a NUL-terminated UTF-16 text (0 for null).
size_t StoreUtf16Length(const char16_t* text);

}  // namespace tavrin
