#pragma once
// Windows Mobile devices through the remote API library ("rapi.dll"),
// loaded by name; each function is looked up just before use. With no
// library loaded every operation does nothing and returns 0 or false.
//
// The device registry value "Path" under "\Software\PDBSTORAGEPATH" (binary,
// single-byte text without terminator) remembers the device folder that
// receives databases; the default is "\IPSM\My Documents".
#include <string>
#include <vector>

#include "platform/LibraryLoader.h"

namespace tavrin {

inline constexpr const char* kRemoteApiLibraryName = "rapi.dll";
inline constexpr const char* kDefaultDeviceFolder = "\\IPSM\\My Documents";

class CRemoteApi {
 public:
  // Loads "rapi.dll" (rapi.so here) from the working folder first, then from
  // the loader path. False when it cannot be loaded.
  bool Load(const std::string& workingFolder);
  void Free() { library_.Free(); }
  bool IsLoaded() const { return library_.IsLoaded(); }

  int RapiInit();
  int RapiUninit();
  // 1 with the device folder in folder, 0 when the registry key cannot be
  // opened. A missing value is replaced on the device by the default.
  int GetDeviceStoragePath(std::string& folder);
  // 1 when the key could be opened (the write's own result is not used).
  int SetDeviceStoragePath(const std::string& folder);
  // True when the PC file was written whole to the device path.
  bool CopyFileToDevice(const std::string& pcPath, const std::string& devicePath);
  // The sub-folder names of a device folder path ending in "\".
  std::vector<std::string> ListDeviceFolders(const std::string& folderPath);

  // One tick of the storage-folder poll: keeps a usable folder stored on
  // the connected device. False when the library is not loaded (the poll
  // then stops), true when it should run again.
  bool StorageFolderTick();

 private:
  CLoadedLibrary library_;
};

}  // namespace tavrin
