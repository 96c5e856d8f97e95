/*
 * Trims trailing slashes from an absolute folder path, then checks what is left part by part.
 */
#include "platform/SafeFolders.h"

#include "platform/Paths.h"

namespace tavrin {

bool IsSafeAbsoluteFolder(std::string_view path) {
  if (path.size() < 2 || path.front() != '/') return false;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::string_view rest = path.substr(1);
  if (!IsSafeRelativePath(rest)) return false;
  size_t start = 0;
  // For "//" the trimmed rest is empty; "<=" still runs the loop once, so the empty part is
  // refused.
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const auto part = rest.substr(start, end - start);
    if (part.empty() || part == ".") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace tavrin
