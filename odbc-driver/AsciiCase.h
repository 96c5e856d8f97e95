#pragma once
// Table, column and file names are compared without regard to the case of
// their ASCII letters, as the desktop databases compare them.
#include <cctype>
#include <string>
#include <string_view>

namespace tavrin {

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace tavrin
