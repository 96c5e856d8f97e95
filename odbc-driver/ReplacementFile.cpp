#include "odbc-driver/ReplacementFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace tavrin {
namespace {

constexpr std::string_view kMarker = ".tavrin-";
constexpr std::string_view kLegacySuffix = ".tavrin-tmp";
// Leftovers of the fixed-name writer carry no owner; one that has not been
// touched for this long belongs to no running write.
constexpr std::time_t kLegacyAge = 60;

std::string Message(const std::string& what, const std::string& path, int err) {
  return "cannot " + what + " '" + path + "': " + std::strerror(err);
}

bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool CheckReplaceable(const std::string& target, std::string& error) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = Message("examine", target, errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    error = "'" + target + "' is a symbolic link; open the folder of the file it points to in order to change it";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "'" + target + "' is not a regular file";
    return false;
  }
  return true;
}

namespace {

// A private name beside `target`, as "<folder>/.<file>.tavrin-<pid>-XXXXXX".
std::string TemporaryPattern(const std::string& target) {
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // Short enough for any file-name limit, whatever the table's name.
  if (base.size() > 100) base.resize(100);
  return FolderOf(target) + "/." + base + std::string(kMarker) + std::to_string(::getpid()) + "-XXXXXX";
}

// A second name for the file at `target` (a hard link under a private
// name), so that its content can be put back; empty when the target does
// not exist or the file system has no hard links.
std::string KeepUnderPrivateName(const std::string& target) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = TemporaryPattern(target);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // reserves a fresh name
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(name.c_str());
    if (::link(target.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

std::unique_ptr<CReplacementFile> CReplacementFile::Write(const std::string& target, std::string_view data, mode_t mode,
                                                          std::string& error) {
  std::string folder = FolderOf(target);
  std::string name = TemporaryPattern(target);
  // mkostemp opens with O_CREAT|O_EXCL: an existing entry of that name, a
  // symbolic link included, is never opened, and another name is tried.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Message("create a temporary file in", folder, errno);
    return nullptr;
  }
  auto file = std::unique_ptr<CReplacementFile>(new CReplacementFile);
  file->target_ = target;
  file->temporary_ = name;
  bool ok = WriteAll(fd, data) && ::fchmod(fd, mode & 0777) == 0 && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error = Message("write", name, err);
    return nullptr;  // the destructor removes the temporary file
  }
  return file;
}

CReplacementFile::~CReplacementFile() {
  if (!replaced_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool CReplacementFile::Replace(std::string& error) {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = Message("replace", target_, errno);
    return false;
  }
  replaced_ = true;
  return true;
}

bool CReplacementSet::Commit(std::string& error) {
  // The files replaced so far keep their old content under a second name
  // until all are in place: when a later one fails, they are put back, so a
  // table file never stays with a memo file it does not belong to.
  struct Replaced {
    std::string target, old;
    bool existed;
  };
  std::vector<Replaced> done;
  for (auto& file : files_) {
    struct stat st {};
    bool existed = ::lstat(file->Target().c_str(), &st) == 0;
    std::string old = existed ? KeepUnderPrivateName(file->Target()) : std::string();
    if (!file->Replace(error)) {
      if (!old.empty()) ::unlink(old.c_str());
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (!it->old.empty()) ::rename(it->old.c_str(), it->target.c_str());
        else if (!it->existed) ::unlink(it->target.c_str());
      }
      return false;
    }
    done.push_back({file->Target(), old, existed});
  }
  for (const auto& r : done)
    if (!r.old.empty()) ::unlink(r.old.c_str());
  return files_.empty() || SyncFolder(FolderOf(files_.front()->Target()), error);
}

bool SyncFolder(const std::string& folder, std::string& error) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = Message("open the folder", folder, errno);
    return false;
  }
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  int err = errno;
  ::close(fd);
  if (!ok) error = Message("sync the folder", folder, err);
  return ok;
}

bool ParseReplacementName(std::string_view name, pid_t& owner) {
  if (name.size() < 2 || name.front() != '.') return false;
  auto marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return false;
  std::string_view rest = name.substr(marker + kMarker.size());  // "<pid>-XXXXXX"
  auto dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9 || rest.size() - dash - 1 != 6) return false;
  pid_t pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  owner = pid;
  return true;
}

void RemoveStaleReplacements(const std::string& folder, const std::vector<std::string>& names) {
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::time_t now = std::time(nullptr);
  // Only what this user's writers could have left: their regular files.
  auto ours = [](const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  };
  for (const auto& name : names) {
    std::string path = base + name;
    struct stat st {};
    pid_t owner = 0;
    if (ParseReplacementName(name, owner)) {
      if (owner != ::getpid() && !ProcessRuns(owner) && ours(path, st)) ::unlink(path.c_str());
    } else if (name.size() > kLegacySuffix.size() && name.ends_with(kLegacySuffix)) {
      if (ours(path, st) && now - st.st_mtime > kLegacyAge) ::unlink(path.c_str());
    }
  }
}

}  // namespace tavrin
