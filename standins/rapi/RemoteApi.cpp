// The remote API over the simulated device store: the device is the first
// connected Windows Mobile device of the store, its file system a folder and
// its registry a file there. A device path whose parts would lead out of that
// folder ('/', "..", ".", NUL) is refused as an invalid name.
#include "standins/rapi/RemoteApi.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "standins/devicestore/DeviceStore.h"

#define TAVRIN_RAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;

namespace tavrin {
namespace {

// The device id is kept because another device may be the connected one by the time the key is
// used; reading and setting values refuse the key then.
struct OpenKey {
  std::string deviceId;
  std::string path;  // normalised key path
};

// A search holds all its results from the start, and next is the index of the entry to hand out
// next.
struct OpenSearch {
  std::vector<CeFindData> entries;
  size_t next = 0;
};

// Each exported function holds the mutex for its whole run. It is not recursive, so they must not
// call one another. Files and searches draw on the same handle counter, so a number is never in
// both maps. The counters are not reset by CeRapiUninit, which keeps an old handle from naming
// something new.
struct RapiState {
  std::mutex mutex;
  bool initialised = false;
  uintptr_t nextKey = 0x1000;
  std::map<CeKey, OpenKey> keys;
  std::map<CeHandle, std::ofstream*> files;
  std::map<CeHandle, OpenSearch> searches;
  uintptr_t nextHandle = 0x100;
};

// The state is never destroyed, so calls that arrive while the process is shutting down still find
// a valid mutex and maps.
RapiState& State() {
  static RapiState* state = new RapiState;
  return *state;
}

// Null becomes empty text, so a null value name in the registry calls means the same as an empty
// one.
std::string FromWide(const char16_t* text) {
  return text == nullptr ? std::string() : Utf16ToUtf8(text);
}

// The store is read again on each call, so a device added, removed or disconnected meanwhile
// counts from the next call on.
std::optional<StoredWinMobile> Device() { return ConnectedWinMobile(DeviceStoreFolder()); }

CeHandle NewHandle(RapiState& state) { return reinterpret_cast<CeHandle>(state.nextHandle++); }

// Knows three forms: everything, "*." with an ending, and an exact name. "*.pdb" leaves the suffix
// ".pdb", which matches a.pdb but not a.PDB. "*.*" also takes names without a dot, and other
// wildcards are compared as plain characters.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (pattern.rfind("*.", 0) == 0) {
    const std::string suffix = pattern.substr(1);
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  return name == pattern;
}

}  // namespace

// Reports on two levels: the return value says whether the record was acceptable, and init->result
// whether a device is connected. The library counts as initialised even without a device, since
// the later calls look for one themselves.
TAVRIN_RAPI_EXPORT CeResult CeRapiInitEx(CeRapiInitRecord* init) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  if (init == nullptr || init->size != sizeof(CeRapiInitRecord)) return kCeFail;
  state.initialised = true;
  init->result = Device() ? 0 : kCeFail;
  return 0;
}

// Closes whatever the caller left open. The map owns the file streams, so they must be deleted
// before it is cleared. A second call in a row fails.
TAVRIN_RAPI_EXPORT CeResult CeRapiUninit() {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return kCeFail;
  state.initialised = false;
  for (auto& [handle, file] : state.files) delete file;
  state.files.clear();
  state.keys.clear();
  state.searches.clear();
  return 0;
}

TAVRIN_RAPI_EXPORT CeHandle CeCreateFile(const char16_t* name, uint32_t access, uint32_t, void*, uint32_t creation,
                                         uint32_t, CeHandle) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  const auto device = Device();
  if (!state.initialised || !device || name == nullptr) return kCeInvalidHandle;
  // Only what the program needs: a file written anew.
  if ((access & kCeGenericWrite) == 0 || creation != kCeCreateAlways) return kCeInvalidHandle;
  // Turns the device path into a path below the device's folder in the store; there is no value
  // when the path is refused.
  const auto host = WinMobileHostPath(WinMobileFileSystem(DeviceStoreFolder(), *device), FromWide(name));
  if (!host) return kCeInvalidHandle;
  std::error_code ec;
  // The folder must exist on the device, as on a real one.
  if (!fs::is_directory(fs::path(*host).parent_path(), ec) || fs::is_directory(*host, ec)) return kCeInvalidHandle;
  // Until the stream is in state.files nothing else owns it, so the failure branch has to delete
  // it. An existing file is emptied here.
  auto* file = new std::ofstream(*host, std::ios::binary | std::ios::trunc);
  if (!*file) {
    delete file;
    return kCeInvalidHandle;
  }
  const CeHandle handle = NewHandle(state);
  state.files[handle] = file;
  return handle;
}

// written is set to 0 first, so each failure leaves it at 0. Null data is accepted only with size
// 0.
TAVRIN_RAPI_EXPORT CeBool CeWriteFile(CeHandle file, const void* data, uint32_t size, uint32_t* written, void*) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  if (written != nullptr) *written = 0;
  const auto it = state.files.find(file);
  if (it == state.files.end() || (data == nullptr && size > 0)) return 0;
  it->second->write(static_cast<const char*>(data), size);
  // Flushing on each write brings a write error to light in this call rather than at closing,
  // where it would go unreported.
  if (!it->second->flush()) return 0;
  if (written != nullptr) *written = size;
  return 1;
}

// Handles files only; a search handle is not found here and must go to CeFindClose. Deleting the
// stream closes the file.
TAVRIN_RAPI_EXPORT CeBool CeCloseHandle(CeHandle handle) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  const auto it = state.files.find(handle);
  if (it == state.files.end()) return 0;
  delete it->second;
  state.files.erase(it);
  return 1;
}

// Opens a key, making it first if it is not there. The path starts from hkcu or from the path of a
// key that is already open, with the normalised subkey added. Each success gives a new key number,
// even for the same path, and each needs its own CeRegCloseKey.
TAVRIN_RAPI_EXPORT CeResult CeRegCreateKeyEx(CeKey root, const char16_t* subKey, uint32_t, char16_t*, uint32_t,
                                             uint32_t, void*, CeKey* key, uint32_t* disposition) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  const auto device = Device();
  if (!state.initialised || !device) return kCeErrorNotConnected;
  if (key == nullptr || subKey == nullptr) return 87;  // invalid parameter
  std::string path;
  if (root == kCeCurrentUser) {
    path = "hkcu";
  } else if (auto parent = state.keys.find(root); parent != state.keys.end()) {
    path = parent->second.path;
  } else {
    return 6;  // invalid handle
  }
  const std::string sub = NormaliseRegistryName(FromWide(subKey));
  // An empty subkey opens the parent itself, so no trailing backslash may be added.
  if (!sub.empty()) path += "\\" + sub;
  const std::string file = WinMobileRegistryFile(DeviceStoreFolder(), *device);
  StoredRegistry registry = ReadStoredRegistry(file);
  const bool existed = registry.keys.count(path) != 0;
  if (!existed) {
    // The bare index expression has an effect: it inserts the key with no values. It is written to
    // the file before a key number is given out, so a failed write leaves nothing open.
    registry.keys[path];
    if (!WriteStoredRegistry(file, registry)) return 5;  // access denied
  }
  // As in the Windows registry calls, 1 means the key was created and 2 that it was there before.
  if (disposition != nullptr) *disposition = existed ? 2 : 1;
  *key = state.nextKey++;
  state.keys[*key] = {device->id, path};
  return 0;
}

TAVRIN_RAPI_EXPORT CeResult CeRegQueryValueEx(CeKey key, const char16_t* valueName, uint32_t*, uint32_t* type,
                                              uint8_t* data, uint32_t* size) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  const auto device = Device();
  const auto open = state.keys.find(key);
  // No test of initialised is needed, because CeRapiUninit empties the key map and the lookup then
  // fails.
  if (!device || open == state.keys.end() || open->second.deviceId != device->id) return 6;
  const StoredRegistry registry = ReadStoredRegistry(WinMobileRegistryFile(DeviceStoreFolder(), *device));
  const auto values = registry.keys.find(open->second.path);
  if (values == registry.keys.end()) return kCeErrorFileNotFound;
  const auto value = values->second.find(NormaliseRegistryName(FromWide(valueName)));
  if (value == values->second.end()) return kCeErrorFileNotFound;
  // Set before the size is looked at, so the caller learns the type even when it only asks for the
  // length or its buffer is too small.
  if (type != nullptr) *type = value->second.type;
  const auto length = static_cast<uint32_t>(value->second.data.size());
  if (size == nullptr) return data == nullptr ? 0 : 87;
  // Null data asks for the length alone, so a caller can ask first, make a buffer and call again.
  if (data == nullptr) {
    *size = length;
    return 0;
  }
  // Nothing is copied in part: for a value of 10 bytes and a *size of 4, *size becomes 10 and data
  // stays untouched.
  if (*size < length) {
    *size = length;
    return kCeErrorMoreData;
  }
  std::memcpy(data, value->second.data.data(), length);
  *size = length;
  return 0;
}

// Reads the whole registry file, replaces one value and writes it all back. Nothing is cached, so
// the next query sees the change.
TAVRIN_RAPI_EXPORT CeResult CeRegSetValueEx(CeKey key, const char16_t* valueName, uint32_t, uint32_t type,
                                            const uint8_t* data, uint32_t size) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  const auto device = Device();
  const auto open = state.keys.find(key);
  if (!device || open == state.keys.end() || open->second.deviceId != device->id) return 6;
  if (data == nullptr && size > 0) return 87;
  const std::string file = WinMobileRegistryFile(DeviceStoreFolder(), *device);
  StoredRegistry registry = ReadStoredRegistry(file);
  registry.keys[open->second.path][NormaliseRegistryName(FromWide(valueName))] = {
      type, std::string(reinterpret_cast<const char*>(data), size)};
  return WriteStoredRegistry(file, registry) ? 0 : 5;
}

TAVRIN_RAPI_EXPORT CeResult CeRegCloseKey(CeKey key) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  return state.keys.erase(key) != 0 ? 0 : 6;
}

// Reads the whole folder at once and keeps the matches, so files that come or go later do not
// change a running search. The first match is returned here, the others by CeFindNextFile.
TAVRIN_RAPI_EXPORT CeHandle CeFindFirstFile(const char16_t* pattern, CeFindData* found) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  const auto device = Device();
  if (!state.initialised || !device || pattern == nullptr || found == nullptr) return kCeInvalidHandle;
  const std::string full = FromWide(pattern);
  const size_t slash = full.rfind('\\');
  if (slash == std::string::npos) return kCeInvalidHandle;
  const std::string folderPath = full.substr(0, slash + 1);
  const std::string namePattern = full.substr(slash + 1);
  const auto host = WinMobileHostPath(WinMobileFileSystem(DeviceStoreFolder(), *device), folderPath);
  if (!host) return kCeInvalidHandle;
  OpenSearch search;
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // A folder that cannot be opened sets ec and the loop does not run; the search then ends as one
  // without matches.
  for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  // The file system promises no order, so sorting by name makes repeated searches agree.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!MatchesPattern(name, namePattern)) continue;
    CeFindData data{};
    const bool folder = entry.is_directory(ec);
    data.attributes = folder ? kCeAttributeDirectory : kCeAttributeNormal;
    const uint64_t size = folder ? 0 : entry.file_size(ec);
    // The size is split into two 32-bit halves: 4294967301 bytes become high 1 and low 5.
    data.sizeHigh = static_cast<uint32_t>(size >> 32);
    data.sizeLow = static_cast<uint32_t>(size);
    const std::u16string wide = Utf8ToUtf16(name);
    // Longer names are cut to 259 units, which leaves index 259 for the closing NUL.
    const size_t n = std::min<size_t>(wide.size(), 259);
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), data.fileName);
    data.fileName[n] = 0;
    search.entries.push_back(data);
  }
  // No match gives no handle, so the caller has nothing to close.
  if (search.entries.empty()) return kCeInvalidHandle;
  *found = search.entries[0];
  search.next = 1;
  const CeHandle handle = NewHandle(state);
  state.searches[handle] = std::move(search);
  return handle;
}

// Returns 0 both at the end and for an unknown handle. Reaching the end does not free the search;
// CeFindClose or CeRapiUninit does.
TAVRIN_RAPI_EXPORT CeBool CeFindNextFile(CeHandle search, CeFindData* found) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  const auto it = state.searches.find(search);
  if (it == state.searches.end() || found == nullptr || it->second.next >= it->second.entries.size()) return 0;
  *found = it->second.entries[it->second.next++];
  return 1;
}

TAVRIN_RAPI_EXPORT CeBool CeFindClose(CeHandle search) {
  RapiState& state = State();
  std::lock_guard lock(state.mutex);
  return state.searches.erase(search) != 0 ? 1 : 0;
}

}  // namespace tavrin
