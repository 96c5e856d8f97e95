#pragma once
// Palm handhelds through the Palm Desktop install aide ("InstAide.dll",
// InstAide.so here), loaded by name from the working folder first; its
// functions are looked up just before use.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/LibraryLoader.h"

namespace tavrin {

inline constexpr const char* kInstallAideLibraryName = "InstAide.dll";
// A user name is sent in a buffer of 76 bytes and read into one of 100.
inline constexpr size_t kMaxPalmUserName = 75;

class CPalmInstallAide {
 public:
  explicit CPalmInstallAide(std::string workingFolder) : workingFolder_(std::move(workingFolder)) {}

  // The number of Palm users, -1 when the aide cannot be loaded (or lacks
  // the function). The library stays loaded afterwards.
  int32_t GetPalmUserCount();
  // The name of user index, empty when the aide cannot be loaded.
  std::string GetPalmUser(int32_t index);
  // Every user name, in the aide's order (none when the aide is missing).
  std::vector<std::string> ListPalmUsers();

  enum class InstallResult { Queued, Refused, NoAide };
  // Marks the file for installation on the user's handheld.
  InstallResult InstallForPalmUser(const std::string& user, const std::string& path);

 private:
  std::string workingFolder_;
  CLoadedLibrary countLibrary_;
};

}  // namespace tavrin
