/*
 * Lists Palm users and queues a file for one of them through the install aide library, which is
 * loaded at run time. Counting keeps its library in a member for reuse, while the other calls load
 * their own; a missing library or function becomes -1, an empty name or NoAide.
 */
#include "desktop/device/PalmInstall.h"

#include <cstring>

#include "standins/instaide/InstallAide.h"

namespace tavrin {

int32_t CPalmInstallAide::GetPalmUserCount() {
  if (!countLibrary_.IsLoaded() && !countLibrary_.Load(kInstallAideLibraryName, workingFolder_)) return -1;
  auto count = countLibrary_.Lookup<PltGetUserCountFunction>("PltGetUserCount");
  return count != nullptr ? count() : -1;
}

std::string CPalmInstallAide::GetPalmUser(int32_t index) {
  CLoadedLibrary library;
  if (index < 0 || !library.Load(kInstallAideLibraryName, workingFolder_)) return {};
  auto getUser = library.Lookup<PltGetUserFunction>("PltGetUser");
  if (getUser == nullptr) return {};
  char buffer[100] = {};
  // Tells the aide the buffer's capacity.
  int16_t size = sizeof buffer;
  if (getUser(static_cast<uint32_t>(index), buffer, &size) != 0) return {};
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

std::vector<std::string> CPalmInstallAide::ListPalmUsers() {
  std::vector<std::string> users;
  const int32_t count = GetPalmUserCount();
  // A count of -1 gives no rounds. Names that cannot be read stay as empty entries, so positions
  // match the aide's indexes.
  for (int32_t i = 0; i < count; ++i) users.push_back(GetPalmUser(i));
  return users;
}

CPalmInstallAide::InstallResult CPalmInstallAide::InstallForPalmUser(const std::string& user,
                                                                     const std::string& path) {
  CLoadedLibrary library;
  if (!library.Load(kInstallAideLibraryName, workingFolder_)) return InstallResult::NoAide;
  auto install = library.Lookup<PltInstallFileFunction>("PltInstallFile");
  if (install == nullptr) return InstallResult::NoAide;
  // strncpy adds no terminator to a name of full length; the extra zeroed byte provides it.
  char name[kMaxPalmUserName + 1] = {};
  std::strncpy(name, user.c_str(), kMaxPalmUserName);
  return install(name, path.c_str()) == 0 ? InstallResult::Queued : InstallResult::Refused;
}

}  // namespace tavrin
