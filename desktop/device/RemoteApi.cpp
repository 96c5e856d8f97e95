/*
 * Wraps the Windows Mobile remote API behind one dynamically loaded library that all the methods
 * share. Load has to succeed first and RapiInit has to run before the registry and file calls;
 * until then each method leaves at its IsLoaded check. Functions are looked up by name on each
 * call, so one missing export disables only the step that needs it. Reading, writing and polling
 * the storage folder work on the same registry value, while copying and folder listing go to the
 * device's file system directly.
 */
#include "desktop/device/RemoteApi.h"

#include <fstream>
#include <iterator>

#include "desktop/device/DeviceText.h"
#include "standins/rapi/RemoteApi.h"

namespace tavrin {
namespace {

constexpr const char16_t* kStorageKey = u"\\Software\\PDBSTORAGEPATH";
constexpr const char16_t* kStorageValue = u"Path";
// Paths are single-byte texts of at most 259 characters.
constexpr uint32_t kMaxPathBytes = 259;

}  // namespace

bool CRemoteApi::Load(const std::string& workingFolder) { return library_.Load(kRemoteApiLibraryName, workingFolder); }

// The 1 means only that a library is loaded; the outcome of the initialisation call itself is not
// passed on.
int CRemoteApi::RapiInit() {
  if (!IsLoaded()) return 0;
  if (auto init = library_.Lookup<CeRapiInitExFunction>("CeRapiInitEx")) {
    CeRapiInitRecord record{12, 0, 0};
    init(&record);
  }
  return 1;
}

int CRemoteApi::RapiUninit() {
  if (!IsLoaded()) return 0;
  if (auto uninit = library_.Lookup<CeRapiUninitFunction>("CeRapiUninit")) uninit();
  return 1;
}

int CRemoteApi::GetDeviceStoragePath(std::string& folder) {
  if (!IsLoaded()) return 0;
  auto createKey = library_.Lookup<CeRegCreateKeyExFunction>("CeRegCreateKeyEx");
  auto queryValue = library_.Lookup<CeRegQueryValueExFunction>("CeRegQueryValueEx");
  auto setValue = library_.Lookup<CeRegSetValueExFunction>("CeRegSetValueEx");
  auto closeKey = library_.Lookup<CeRegCloseKeyFunction>("CeRegCloseKey");
  // Without the create function there is no key to work on, whereas the other three are optional
  // and are tested where they are used.
  if (createKey == nullptr) return 0;
  CeKey key = 0;
  uint32_t disposition = 0;
  // Creating a key that already exists opens it, so a device that has never stored a folder takes
  // the same path as one that has.
  if (createKey(kCeCurrentUser, kStorageKey, 0, nullptr, 0, 0, nullptr, &key, &disposition) != 0) return 0;

  uint8_t buffer[kMaxPathBytes + 1] = {};
  // In: the room offered; out: the bytes received. It is one less than the zeroed buffer, so a
  // value of the full 259 bytes still has a zero behind it.
  uint32_t size = kMaxPathBytes;
  uint32_t type = 0;
  if (queryValue != nullptr && queryValue(key, kStorageValue, nullptr, &type, buffer, &size) == 0) {
    folder.assign(reinterpret_cast<const char*>(buffer), size);
  } else {
    folder = kDefaultDeviceFolder;
    // Writing the default back lets the next read find a value. The size excludes the terminator,
    // as in SetDeviceStoragePath.
    if (setValue != nullptr) {
      setValue(key, kStorageValue, 0, kCeRegBinary, reinterpret_cast<const uint8_t*>(folder.data()),
               static_cast<uint32_t>(folder.size()));
    }
  }
  // The stored bytes are a single-byte text; a NUL inside ends it.
  folder = std::string(folder.c_str());
  if (closeKey != nullptr) closeKey(key);
  return 1;
}

int CRemoteApi::SetDeviceStoragePath(const std::string& folder) {
  if (!IsLoaded()) return 0;
  auto createKey = library_.Lookup<CeRegCreateKeyExFunction>("CeRegCreateKeyEx");
  auto setValue = library_.Lookup<CeRegSetValueExFunction>("CeRegSetValueEx");
  auto closeKey = library_.Lookup<CeRegCloseKeyFunction>("CeRegCloseKey");
  if (createKey == nullptr) return 0;
  CeKey key = 0;
  uint32_t disposition = 0;
  if (createKey(kCeCurrentUser, kStorageKey, 0, nullptr, 0, 0, nullptr, &key, &disposition) != 0) return 0;
  // Longer paths are cut, not refused: of 300 characters the first 259 are stored, which is what
  // the reader's buffer can take.
  const std::string value = folder.substr(0, kMaxPathBytes);
  if (setValue != nullptr) {
    setValue(key, kStorageValue, 0, kCeRegBinary, reinterpret_cast<const uint8_t*>(value.data()),
             static_cast<uint32_t>(value.size()));
  }
  if (closeKey != nullptr) closeKey(key);
  return 1;
}

bool CRemoteApi::CopyFileToDevice(const std::string& pcPath, const std::string& devicePath) {
  if (!IsLoaded()) return false;
  std::ifstream in(pcPath, std::ios::binary);
  if (!in) return false;
  // The whole file is held in memory because it goes to the device in a single write call.
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  auto createFile = library_.Lookup<CeCreateFileFunction>("CeCreateFile");
  auto writeFile = library_.Lookup<CeWriteFileFunction>("CeWriteFile");
  auto closeHandle = library_.Lookup<CeCloseHandleFunction>("CeCloseHandle");
  if (createFile == nullptr || writeFile == nullptr) return false;
  const std::u16string name = ToDeviceText(devicePath);
  // Create-always replaces a file that already has this name on the device.
  CeHandle file = createFile(name.c_str(), kCeGenericWrite, kCeShareRead, nullptr, kCeCreateAlways,
                             kCeAttributeNormal, nullptr);
  if (file == kCeInvalidHandle) return false;
  uint32_t written = 0;
  const bool ok = writeFile(file, content.data(), static_cast<uint32_t>(content.size()), &written, nullptr) != 0;
  if (closeHandle != nullptr) closeHandle(file);
  return ok;
}

std::vector<std::string> CRemoteApi::ListDeviceFolders(const std::string& folderPath) {
  std::vector<std::string> folders;
  if (!IsLoaded()) return folders;
  auto findFirst = library_.Lookup<CeFindFirstFileFunction>("CeFindFirstFile");
  auto findNext = library_.Lookup<CeFindNextFileFunction>("CeFindNextFile");
  auto findClose = library_.Lookup<CeFindCloseFunction>("CeFindClose");
  if (findFirst == nullptr) return folders;
  // The pattern is appended without a separator, so "\IPSM\" gives "\IPSM\*.*"; without the
  // closing backslash the search would run in the parent folder.
  const std::u16string pattern = ToDeviceText(folderPath + "*.*");
  CeFindData found{};
  CeHandle search = findFirst(pattern.c_str(), &found);
  if (search == kCeInvalidHandle) return folders;
  // The first search call already delivers an entry, so it is examined before the next one is
  // requested.
  do {
    if ((found.attributes & kCeAttributeDirectory) != 0) {
      // Forces an end on the name so that the conversion cannot run past the array.
      found.fileName[259] = 0;
      std::string name = FromDeviceText(found.fileName);
      if (name.size() > 260) name.resize(260);
      folders.push_back(name);
    }
  } while (findNext != nullptr && findNext(search, &found) == 1);
  if (findClose != nullptr) findClose(search);
  return folders;
}

bool CRemoteApi::StorageFolderTick() {
  if (!IsLoaded()) return false;
  std::string folder;
  // A usable folder starts with a backslash: "Temp" or an empty text is replaced by the default,
  // "\Temp" stays. If the key cannot be opened nothing is written, and the poll still goes on.
  if (GetDeviceStoragePath(folder) == 1 && (folder.empty() || folder.front() != '\\')) {
    SetDeviceStoragePath(kDefaultDeviceFolder);
  }
  return true;
}

}  // namespace tavrin
