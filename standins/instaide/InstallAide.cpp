// The install aide over the simulated device store. The user name becomes
// a folder of the store only after the store has accepted it as a single
// path part, and only the file's own name is used in the queue.
#include "standins/instaide/InstallAide.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "standins/devicestore/DeviceStore.h"

#define TAVRIN_AIDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;

namespace tavrin {

TAVRIN_AIDE_EXPORT int32_t PltGetUserCount() {
  return static_cast<int32_t>(ListStoredPalmUsers(DeviceStoreFolder()).size());
}

TAVRIN_AIDE_EXPORT int32_t PltGetUser(uint32_t index, char* buffer, int16_t* size) {
  const auto users = ListStoredPalmUsers(DeviceStoreFolder());
  if (index >= users.size() || buffer == nullptr || size == nullptr || *size <= 0) return -1;
  const std::string& name = users[index];
  if (name.size() + 1 > static_cast<size_t>(*size)) {
    *size = static_cast<int16_t>(std::min<size_t>(name.size(), INT16_MAX));
    return -2;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<int16_t>(name.size());
  return 0;
}

TAVRIN_AIDE_EXPORT int32_t PltInstallFile(const char* user, const char* path) {
  if (user == nullptr || path == nullptr) return -1;
  const auto queue = StoredPalmQueue(DeviceStoreFolder(), user);
  if (!queue) return -1;
  const std::string name = fs::path(path).filename().string();
  if (!IsSafePathPart(name)) return -2;
  std::error_code ec;
  fs::create_directories(*queue, ec);
  fs::copy_file(path, JoinPath(*queue, name), fs::copy_options::overwrite_existing, ec);
  return ec ? -2 : 0;
}

}  // namespace tavrin
