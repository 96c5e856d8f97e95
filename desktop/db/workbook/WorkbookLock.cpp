/*
 * Marks a workbook as in use through a lock file in the workbook's folder, in the comma-separated
 * form office applications use. Take creates the file, or reads who holds it and replaces it once
 * when it was left by an ended process of this program. Release removes the file only while it
 * still holds the text Take wrote, so the object remembers both path and text in between.
 */
#include "desktop/db/workbook/WorkbookLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

namespace tavrin {
namespace {

// The name this program writes as the lock's full name; the process id
// after it tells a lock of an ended process.
constexpr const char* kOwnName = "Tavrin (process ";

// Puts a backslash before the characters that structure the lock line, so a,b is written as a\,b
// and ParseWorkbookLock reads it back as one field.
std::string Escaped(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == ',' || c == ';' || c == '\\') result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

std::string HostName() {
  // The last byte is kept out of the call and stays zero, since a host name that is cut short need
  // not be NUL-ended.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

std::string UserName() {
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  return std::to_string(getuid());
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
  return text;
}

// At most a few kilobytes of the lock file, never through a link.
bool ReadLock(const std::string& path, std::string& text) {
  // Without O_NONBLOCK, opening a pipe of this name would wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got < 0) return false;
  text.assign(buffer, static_cast<size_t>(got));
  return true;
}

// A lock this program wrote on this host in a process that has ended.
bool IsOwnStaleLock(const WorkbookLockOwner& owner) {
  const std::string prefix = kOwnName;
  // The host must match too, because a process id says nothing about processes on another machine.
  if (owner.fullName.compare(0, prefix.size(), prefix) != 0 || owner.host != HostName()) return false;
  const std::string digits = owner.fullName.substr(prefix.size());
  long pid = 0;
  for (char c : digits) {
    if (c == ')') break;
    // The bound is tested before the next digit is added, so the number ends at 1000000009 at most
    // and still fits a 32-bit process id.
    if (c < '0' || c > '9' || pid > 100000000) return false;
    pid = pid * 10 + (c - '0');
  }
  // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it is
  // gone; a refusal for lack of permission means it still runs, so the lock counts as live.
  return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

// The lock lies in the workbook's own folder: /data/plan.ods gives /data/.~lock.plan.ods#, and a
// bare plan.ods gives a name relative to the current directory.
std::string WorkbookLockPath(const std::string& workbookPath) {
  const size_t slash = workbookPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : workbookPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? workbookPath : workbookPath.substr(slash + 1);
  return folder + ".~lock." + name + "#";
}

bool ParseWorkbookLock(const std::string& text, WorkbookLockOwner& owner) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The character after a backslash is taken as it is, which keeps an escaped comma or semicolon
    // from ending the field or the entry.
    if (c == '\\' && i + 1 < text.size()) {
      fields.back().push_back(text[++i]);
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == ';' || c == '\n' || c == '\r') {
      break;
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      // Control characters are dropped; the cast keeps UTF-8 bytes above 127, which are negative
      // where char is signed.
      fields.back().push_back(c);
    }
  }
  owner = WorkbookLockOwner{};
  if (fields.size() > 0) owner.fullName = fields[0];
  if (fields.size() > 1) owner.user = fields[1];
  if (fields.size() > 2) owner.host = fields[2];
  if (fields.size() > 3) owner.date = fields[3];
  // A date alone names nobody, so it does not count as a known owner.
  return !owner.fullName.empty() || !owner.user.empty() || !owner.host.empty();
}

std::string LockedWorkbookText(const std::string& workbookPath, const WorkbookLockOwner& owner, bool ownerKnown) {
  std::string text = "The workbook " + workbookPath + " is open in another office application";
  if (ownerKnown) {
    std::string who = !owner.fullName.empty() ? owner.fullName : owner.user;
    // The user name is added only when it differs from what is already shown, so it never appears
    // twice.
    if (!owner.user.empty() && owner.user != who) who += " (" + owner.user + ")";
    if (!who.empty()) text += " by " + who;
    if (!owner.host.empty()) text += " on " + owner.host;
    if (!owner.date.empty()) text += " since " + owner.date;
  }
  return text + ". Close it there and try again; nothing was written.";
}

CWorkbookLock::Result CWorkbookLock::Take(const std::string& workbookPath, WorkbookLockOwner& owner,
                                          bool& ownerKnown) {
  Release();
  ownerKnown = false;
  const std::string path = WorkbookLockPath(workbookPath);
  const std::string text = Escaped(kOwnName + std::to_string(getpid()) + ")") + "," + Escaped(UserName()) + "," +
                           Escaped(HostName()) + "," + Escaped(Now()) + ",;";
  // The second round exists only for the retry after removing a stale lock; if someone else
  // creates the file in between, that round reports the new holder.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_EXCL makes the test for an existing lock and its creation one step, so two programs cannot
    // both succeed.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      close(fd);
      if (!written) {
        // A partly written lock would block others without naming its owner properly.
        unlink(path.c_str());
        return Result::NotPossible;
      }
      path_ = path;
      written_ = text;
      return Result::Taken;
    }
    if (errno != EEXIST) return Result::NotPossible;
    std::string held;
    ownerKnown = ReadLock(path, held) && ParseWorkbookLock(held, owner);
    if (attempt == 0 && ownerKnown && IsOwnStaleLock(owner)) {
      unlink(path.c_str());
      continue;
    }
    break;
  }
  return Result::HeldByOther;
}

void CWorkbookLock::Release() {
  if (path_.empty()) return;
  std::string now;
  // When another program has replaced the lock meanwhile, the texts differ and its file stays.
  if (ReadLock(path_, now) && now == written_) unlink(path_.c_str());
  path_.clear();
  written_.clear();
}

}  // namespace tavrin
