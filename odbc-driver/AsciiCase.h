#pragma once
// Table, column and file names are compared without regard to the case of
// their ASCII letters, as the desktop databases compare them. Only A-Z fold,
// whatever the process locale, so that a name's bytes in UTF-8 stay intact.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

inline char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLowerChar(c);
  return out;
}

inline bool AsciiEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
  return true;
}

}  // namespace tavrin
