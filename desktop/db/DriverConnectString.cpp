/*
 * Builds connection strings by wrapping each value in braces, so that separators inside a value
 * lose their meaning.
 */
#include "desktop/db/DriverConnectString.h"

namespace tavrin {

bool CanBraceConnectValue(std::string_view value) { return value.find('\0') == std::string_view::npos; }

// Only the closing brace is doubled, so a}b;c becomes {a}}b;c} and an opening brace stays single.
std::string BraceConnectValue(std::string_view value) {
  std::string braced = "{";
  for (const char c : value) {
    braced.push_back(c);
    if (c == '}') braced.push_back('}');
  }
  braced.push_back('}');
  return braced;
}

// Values are not checked here; callers test them with CanBraceConnectValue first.
std::string MakeDriverConnectString(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    if (!text.empty()) text.push_back(';');
    text += key + "=" + BraceConnectValue(value);
  }
  return text;
}

}  // namespace tavrin
