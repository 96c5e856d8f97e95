/*
 * Converts between UTF-8 and the device's UTF-16, and shortens UTF-16 text.
 */
#include "desktop/device/DeviceText.h"

#include "platform/CodePage.h"

namespace tavrin {

std::u16string ToDeviceText(std::string_view utf8) { return Utf8ToUtf16(utf8); }

std::string FromDeviceText(std::u16string_view utf16) { return Utf16ToUtf8(utf16); }

std::string FromDeviceText(const char16_t* utf16) {
  return utf16 == nullptr ? std::string() : Utf16ToUtf8(utf16);
}

std::u16string FirstUnits(std::u16string_view text, size_t units) {
  if (text.size() <= units) return std::u16string(text);
  // A high surrogate as the last kept unit would lose its partner, so one unit fewer is kept.
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  return std::u16string(text.substr(0, units));
}

}  // namespace tavrin
