/*
 * Builds and checks paths mostly as text, asking the system only for the current directory, the
 * executable's link and whether a file is readable. AbsoluteNormalPath puts the current directory
 * before a relative path, splits the result at '/' and rebuilds it from the parts that remain.
 * Failures come back as empty strings, so callers must test for them.
 */
#include "platform/Paths.h"

#include <unistd.h>

#include <vector>

namespace tavrin {

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (out.back() != '/') out.push_back('/');
  out += name;
  return out;
}

std::string ProgramFolder() {
  char path[4096];
  // readlink writes no terminating NUL, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string self(path, static_cast<size_t>(length));
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : self.substr(0, slash);
}

std::string WorkingFolderHolding(std::string_view fileName) {
  const std::string current = CurrentDirectory();
  const auto holds = [&](const std::string& folder) {
    // An empty folder is refused first: JoinPath would return the bare name, and access would test
    // it against the current directory.
    return !folder.empty() && ::access(JoinPath(folder, fileName).c_str(), R_OK) == 0;
  };
  if (holds(current)) return current;
  const std::string program = ProgramFolder();
  return holds(program) ? program : current;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}

std::string AbsoluteNormalPath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return {};
  std::string full;
  if (path.front() != '/') {
    full = CurrentDirectory();
    if (full.empty()) return {};
    full.push_back('/');
  }
  full += path;
  std::vector<std::string_view> parts;
  // The parts are views into full, so full must not change until normal is built.
  const std::string_view text(full);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing left to remove: "/a/../../b" becomes "/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string_view part : parts) {
    normal.push_back('/');
    normal += part;
  }
  return normal.empty() ? std::string("/") : normal;
}

bool IsAbsoluteNormalPath(std::string_view path) {
  return !path.empty() && path.front() == '/' && AbsoluteNormalPath(path) == path;
}

bool IsSafeRelativePath(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    // Whole components are compared, so "a..b" passes while "a/../b" is refused.
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsSafePathPart(std::string_view name) {
  // IsSafeRelativePath lets "." through, but it names the folder itself, not an entry in it.
  return IsSafeRelativePath(name) && name.find('/') == std::string_view::npos && name != ".";
}

}  // namespace tavrin
