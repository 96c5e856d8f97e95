#include "odbc-driver/TableFileCheck.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/ReplacementFile.h"

namespace tavrin {
namespace {

std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first 32 bytes of a table file (fewer when it is shorter).
std::string HeadBytes(const std::string& path) {
  std::string head(32, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  ::close(fd);
  head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return head;
}

// dBase header byte 28, bit 0: a production index (dBase .mdx, FoxPro
// structural .cdx) is opened with the table.
bool HasProductionIndexFlag(const std::string& head) { return head.size() > 28 && (head[28] & 0x01) != 0; }

// Version byte 2: the dBase II (FoxBASE) layout, which is read but not written.
bool IsDbase2(const std::string& head) { return !head.empty() && head[0] == '\x02'; }

}  // namespace

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SiblingFile(const std::string& path, const std::vector<std::string>& names,
                        std::initializer_list<std::string_view> extensions) {
  std::string base = BaseName(path);
  auto dot = base.rfind('.');
  std::string stem = AsciiLower(dot == std::string::npos ? base : base.substr(0, dot));
  std::string folder = path.substr(0, path.size() - base.size());
  for (std::string_view ext : extensions) {
    std::string wanted = stem + "." + std::string(ext);
    std::string found;
    for (const auto& name : names)
      if (AsciiLower(name) == wanted && (found.empty() || name < found)) found = name;
    if (!found.empty()) return folder + found;
  }
  return {};
}

std::vector<std::string> CompanionFileNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    std::string lower = AsciiLower(name);
    for (const char* ext : {".mdx", ".cdx", ".dbt", ".fpt"})
      if (lower.ends_with(ext)) out.push_back(name);
  }
  return out;
}

std::string TableWriteBlocker(const std::string& path, const std::vector<std::string>& companions) {
  std::string error;
  if (!CheckReplaceable(path, error)) return error;
  if (::access(path.c_str(), W_OK) != 0) return "the file '" + BaseName(path) + "' is write-protected";
  std::string folder = FolderOf(path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "the folder '" + folder + "' is write-protected, so '" + BaseName(path) + "' cannot be replaced";
  if (AsciiLower(path).ends_with(".dbf")) {
    const std::string head = HeadBytes(path);
    if (IsDbase2(head)) return "it is a dBase II (FoxBASE) table, which this driver reads but does not write";
    // This driver does not maintain index files. An index of the table's own
    // name (its production index, or one that an application opens with it)
    // would point at the old records after a write, so no write is made.
    std::string memo = SiblingFile(path, companions, {"fpt", "dbt"});
    if (!memo.empty() && !CheckReplaceable(memo, error)) return "its memo file: " + error;
    std::string index = SiblingFile(path, companions, {"mdx", "cdx"});
    if (!index.empty())
      return std::string(HasProductionIndexFlag(head) ? "its production index '" : "its index file '") + BaseName(index) +
             "' cannot be kept up to date by this driver; change the table in its dBase or FoxPro application";
  }
  return {};
}

}  // namespace tavrin
