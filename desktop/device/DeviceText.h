#pragma once
// Texts to and from the device software, which speaks UTF-16; the program
// works in UTF-8.
#include <string>
#include <string_view>

namespace tavrin {

std::u16string ToDeviceText(std::string_view utf8);
std::string FromDeviceText(std::u16string_view utf16);
// A NUL-terminated device text (empty for null).
std::string FromDeviceText(const char16_t* utf16);
// The first units of a device text, never splitting a surrogate pair.
std::u16string FirstUnits(std::u16string_view text, size_t units);

// The caption of every message box of the device transfer.
inline constexpr const char* kDeviceCaption = "Mobile Tavrin";

}  // namespace tavrin
