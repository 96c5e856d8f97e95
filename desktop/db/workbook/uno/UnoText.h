#pragma once
// UTF-8 texts to and from the office's UTF-16 strings.
#include <rtl/ustring.hxx>

#include <string>
#include <string_view>

namespace tavrin::office {

using rtl::OString;
using rtl::OUString;

inline OUString FromUtf8(std::string_view text) {
  return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

inline std::string ToUtf8(const OUString& text) {
  const OString utf8 = OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(utf8.getStr(), static_cast<size_t>(utf8.getLength()));
}

}  // namespace tavrin::office
