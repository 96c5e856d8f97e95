#include "desktop/db/workbook/uno/OfficeProfile.h"

#include <osl/file.hxx>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "desktop/db/workbook/uno/UnoText.h"

namespace tavrin::office {
namespace {

// Settings every profile starts with.
constexpr const char* kRegistry = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseLocking" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

// Idle profiles, every profile made and the offices still running. At exit
// the offices are ended first, then their profiles removed.
struct ProfileStore {
  std::mutex lock;
  std::vector<std::string> idle;
  std::vector<std::string> all;
  std::vector<pid_t> live;
  ~ProfileStore() {
    for (pid_t pid : live) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    for (const std::string& folder : all) std::filesystem::remove_all(folder, ignored);
  }
};

ProfileStore& Store() {
  static ProfileStore store;
  return store;
}

std::string SystemTempFolder() {
  const char* tmp = getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return tmp;
  return "/tmp";
}

constexpr const char* kProfilePrefix = "tavrin-office-";
// Names the process a profile folder belongs to: its id and start time, so
// a later process with the same id is not taken for it.
constexpr const char* kOwnerFile = "owner";

// Field 22 of /proc/PID/stat: when the process started, in clock ticks
// since boot. Empty when there is no such process.
std::string ProcessStartTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return {};
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) return field;
  }
  return {};
}

std::string OwnerText(pid_t pid) { return std::to_string(pid) + " " + ProcessStartTime(pid) + "\n"; }

// True when the folder's owner file names a process that has ended.
bool OwnerHasEnded(const std::string& folder) {
  std::ifstream owner(folder + "/" + kOwnerFile);
  long pid = 0;
  std::string started;
  if (!(owner >> pid >> started) || pid <= 0) return false;
  return ProcessStartTime(static_cast<pid_t>(pid)) != started;
}

// Profile folders of this user in the temporary folder whose program has
// ended (killed, or crashed before it could remove them) are removed, once
// per run, before the first profile is made. Links and other users' folders
// are left alone, and so is a folder without an owner file (it may be in
// the middle of being made).
void RemoveAbandonedProfiles(const std::string& temp) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(temp, failed)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, std::strlen(kProfilePrefix), kProfilePrefix) != 0) continue;
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
    if (!OwnerHasEnded(entry.path().string())) continue;
    std::filesystem::remove_all(entry.path(), failed);
  }
}

}  // namespace

std::string FileUrl(const std::string& absolutePath) {
  // The office's own conversion, so that it reads the URL back as the path.
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(FromUtf8(absolutePath), url) != osl::FileBase::E_None) return {};
  return ToUtf8(url);
}

bool COfficeProfile::Acquire(std::string& error) {
  Release();
  ProfileStore& store = Store();
  {
    std::lock_guard<std::mutex> guard(store.lock);
    if (!store.idle.empty()) {
      folder_ = store.idle.back();
      store.idle.pop_back();
      return true;
    }
  }
  static std::once_flag cleaned;
  std::call_once(cleaned, [] { RemoveAbandonedProfiles(SystemTempFolder()); });
  std::string pattern = SystemTempFolder() + "/" + kProfilePrefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "Cannot create a temporary office profile: " + std::string(std::strerror(errno));
    return false;
  }
  {
    std::ofstream owner(pattern + "/" + kOwnerFile);
    owner << OwnerText(getpid());
  }
  std::error_code failed;
  std::filesystem::create_directories(pattern + "/profile/user", failed);
  std::filesystem::create_directories(pattern + "/scratch", failed);
  std::filesystem::create_directories(pattern + "/tmp", failed);
  std::ofstream registry(pattern + "/profile/user/registrymodifications.xcu");
  registry << kRegistry;
  registry.close();
  if (failed || !registry) {
    error = "Cannot write the temporary office profile in " + pattern;
    std::filesystem::remove_all(pattern, failed);
    return false;
  }
  std::lock_guard<std::mutex> guard(store.lock);
  store.all.push_back(pattern);
  folder_ = pattern;
  return true;
}

void COfficeProfile::Release() {
  if (folder_.empty()) return;
  ProfileStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  store.idle.push_back(folder_);
  folder_.clear();
}

void RegisterLiveOffice(pid_t pid) {
  ProfileStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  store.live.push_back(pid);
}

void UnregisterLiveOffice(pid_t pid) {
  ProfileStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  store.live.erase(std::remove(store.live.begin(), store.live.end(), pid), store.live.end());
}

std::string COfficeProfile::ProfileUrl() const { return FileUrl(folder_ + "/profile"); }

}  // namespace tavrin::office
