/*
 * Swaps a Windows suffix for the platform's by trying a short table in order and returning at the
 * first match.
 */
#include "platform/FileNames.h"

#include <array>
#include <cctype>
#include <utility>

namespace tavrin {

std::string PlatformFileName(std::string_view windowsName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMap = {{
      {".exe", ""}, {".dll", ".so"}, {".lnk", ".desktop"}, {".bat", ".sh"}, {".chm", ".html"}}};
  for (const auto& [from, to] : kMap) {
    // The name must be longer than the suffix, so a bare ".exe" is returned as it is instead of
    // becoming empty.
    if (windowsName.size() <= from.size()) continue;
    const auto tail = windowsName.substr(windowsName.size() - from.size());
    bool same = true;
    for (size_t i = 0; i < from.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(tail[i])) != from[i]) same = false;
    }
    if (same) {
      std::string out(windowsName.substr(0, windowsName.size() - from.size()));
      out += to;
      return out;
    }
  }
  return std::string(windowsName);
}

}  // namespace tavrin
