/*
 * Writes a new version of a file beside its target and swaps it in with a rename. Create clears
 * leftovers, makes the temporary file and opens it; the caller writes through File(), and Commit
 * syncs, closes and renames. temporary_ tracks ownership: while it is not empty, the destructor
 * deletes that path, so giving up at any stage before the rename needs no further call.
 */
#include "container/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tavrin {
namespace {

constexpr std::string_view kMarker = ".tavrin-";

// "a.pdb" gives ".", "/a.pdb" gives "/" and "/x/a.pdb" gives "/x".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Signal 0 delivers nothing and just tests for the process. EPERM means that it exists but belongs
// to another user. Zero and negative numbers are excluded because kill takes them as process
// groups.
bool ProcessRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

void SyncFolder(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

bool ParseTemporaryName(std::string_view name, long& owner) {
  if (name.size() < 2 || name.front() != '.') return false;
  // The last marker counts, since the target's own name may contain the same text.
  const size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return false;
  const std::string_view rest = name.substr(marker + kMarker.size());  // "<pid>-XXXXXX"
  const size_t dash = rest.find('-');
  // At most nine digits keep the number within a 32-bit long. ".a.pdb.tavrin-4321-Ab12Cd" passes
  // with owner 4321: the dash is at 4 and six characters follow it.
  if (dash == std::string_view::npos || dash == 0 || dash > 9 || rest.size() - dash - 1 != 6) return false;
  long pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : rest.substr(dash + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  owner = pid;
  return true;
}

void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  // Names are collected first and removed after the listing is closed, so the folder does not
  // change while it is being read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    long owner = 0;
    // This process's own files are skipped, as another CReplacingFile here may still be writing
    // one.
    if (ParseTemporaryName(entry->d_name, owner) && owner != ::getpid() && !ProcessRuns(owner))
      stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link with a matching name is left alone.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
      ::unlink(path.c_str());
  }
}

CReplacingFile::~CReplacingFile() {
  file_.Close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool CReplacingFile::Create(std::string& errorText) {
  const std::string folder = FolderOf(target_);
  RemoveStaleTemporaries(folder);
  std::string base = BaseOf(target_);
  // Short enough for any file-name limit, whatever the target's name.
  if (base.size() > 100) base.resize(100);
  // The temporary file shares the target's folder because rename cannot cross file systems.
  // mkostemp replaces the X's inside name itself.
  std::string name = folder + "/." + base + std::string(kMarker) + std::to_string(::getpid()) + "-XXXXXX";
  const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) {
    errorText = "The file " + target_ + " cannot be created: " + std::strerror(errno) + ".";
    return false;
  }
  temporary_ = name;
  // The finished file keeps the permissions of the regular file it replaces;
  // a new one gets those of any new file.
  struct stat existing {};
  mode_t mode;
  if (::lstat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
  } else {
    // The mask can be read just by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // mkostemp creates the file with mode 0600, so the wanted permissions must be set explicitly.
  if (::fchmod(descriptor, mode) != 0 || !file_.Attach(descriptor, temporary_, CFile::Mode::ReadWrite)) {
    errorText = "The file " + target_ + " cannot be created: " + std::strerror(errno) + ".";
    return false;
  }
  return true;
}

bool CReplacingFile::Commit(std::string& errorText) {
  // The data must reach the disk before the rename; otherwise a power cut could leave the new name
  // on incomplete contents.
  if (!file_.Sync()) {
    errorText = "The file " + target_ + " could not be written: " + std::strerror(errno) + ".";
    return false;
  }
  file_.Close();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    errorText = "The file " + target_ + " could not be written: " + std::strerror(errno) + ".";
    return false;
  }
  // The temporary name no longer exists, so the destructor must have nothing to unlink.
  temporary_.clear();
  // The file is in place; the folder's sync only makes the rename last
  // through a power cut, and a folder that cannot be opened for it changes
  // nothing of that.
  SyncFolder(FolderOf(target_));
  return true;
}

}  // namespace tavrin
