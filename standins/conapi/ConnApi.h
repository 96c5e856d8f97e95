#pragma once
// The phone connectivity API as the desktop program uses it: a library that
// the program links, whose calls all return a 32-bit result (0 success,
// otherwise one of the codes below; ECONA_ALL_LISTED ends every enumeration)
// and whose texts are UTF-16. This build implements it over the simulated
// device store (standins/devicestore).
#include <cstdint>

#if defined(TAVRIN_CONAPI_BUILD)
#define TAVRIN_CONAPI_EXPORT __attribute__((visibility("default")))
#else
#define TAVRIN_CONAPI_EXPORT
#endif

namespace tavrin {

using CONAResult = uint32_t;
using CONAHandle = uint32_t;  // opaque; 0 is never a valid handle

// Result codes.
inline constexpr CONAResult CONA_OK = 0x00000000;
inline constexpr CONAResult ECONA_INIT_FAILED = 0x80100000;
inline constexpr CONAResult ECONA_INIT_FAILED_COM_INTERFACE = 0x80100002;
inline constexpr CONAResult ECONA_NOT_INITIALIZED = 0x80100004;
inline constexpr CONAResult ECONA_UNSUPPORTED_API_VERSION = 0x80100005;
inline constexpr CONAResult ECONA_NOT_SUPPORTED_MANUFACTURER = 0x80100006;
inline constexpr CONAResult ECONA_UNKNOWN_ERROR = 0x80100010;
inline constexpr CONAResult ECONA_UNKNOWN_ERROR_DEVICE = 0x80100011;
inline constexpr CONAResult ECONA_INVALID_POINTER = 0x80100012;
inline constexpr CONAResult ECONA_INVALID_PARAMETER = 0x80100013;
inline constexpr CONAResult ECONA_INVALID_HANDLE = 0x80100014;
inline constexpr CONAResult ECONA_NOT_ENOUGH_MEMORY = 0x80100015;
inline constexpr CONAResult ECONA_WRONG_THREAD = 0x80100016;
inline constexpr CONAResult ECONA_CANCELLED = 0x80100020;
inline constexpr CONAResult ECONA_NOTHING_TO_CANCEL = 0x80100021;
inline constexpr CONAResult ECONA_FAILED_TIMEOUT = 0x80100022;
inline constexpr CONAResult ECONA_NOT_SUPPORTED_DEVICE = 0x80100023;
inline constexpr CONAResult ECONA_NOT_SUPPORTED_PC = 0x80100024;
inline constexpr CONAResult ECONA_DEVICE_NOT_FOUND = 0x80200000;
inline constexpr CONAResult ECONA_NO_CONNECTION_VIA_MEDIA = 0x80200001;
inline constexpr CONAResult ECONA_NO_CONNECTION_VIA_DEVID = 0x80200002;
inline constexpr CONAResult ECONA_INVALID_CONNECTION_TYPE = 0x80200003;
inline constexpr CONAResult ECONA_NOT_SUPPORTED_CONNECTION_TYPE = 0x80200004;
inline constexpr CONAResult ECONA_CONNECTION_BUSY = 0x80200005;
inline constexpr CONAResult ECONA_CONNECTION_LOST = 0x80200006;
inline constexpr CONAResult ECONA_CONNECTION_REMOVED = 0x80200007;
inline constexpr CONAResult ECONA_CONNECTION_FAILED = 0x80200008;
inline constexpr CONAResult ECONA_SUSPEND = 0x80200009;
inline constexpr CONAResult ECONA_NAME_ALREADY_EXISTS = 0x8020000A;
inline constexpr CONAResult ECONA_MEDIA_IS_NOT_WORKING = 0x8020000B;
inline constexpr CONAResult ECONA_CACHE_IS_NOT_AVAILABLE = 0x8020000C;
inline constexpr CONAResult ECONA_MEDIA_IS_NOT_ACTIVE = 0x8020000D;
inline constexpr CONAResult ECONA_DEVICE_PAIRING_FAILED = 0x80200100;
inline constexpr CONAResult ECONA_DEVICE_PASSWORD_WRONG = 0x80200101;
inline constexpr CONAResult ECONA_DEVICE_PASSWORD_INVALID = 0x80200102;
inline constexpr CONAResult ECONA_ALL_LISTED = 0x80300000;
inline constexpr CONAResult ECONA_MEMORY_FULL = 0x80300001;
inline constexpr CONAResult ECONA_FILE_NAME_INVALID = 0x80400001;
inline constexpr CONAResult ECONA_FILE_NAME_TOO_LONG = 0x80400002;
inline constexpr CONAResult ECONA_FILE_ALREADY_EXIST = 0x80400003;
inline constexpr CONAResult ECONA_FILE_NOT_FOUND = 0x80400004;
inline constexpr CONAResult ECONA_FILE_NO_PERMISSION = 0x80400005;
inline constexpr CONAResult ECONA_FILE_COPYRIGHT_PROTECTED = 0x80400006;
inline constexpr CONAResult ECONA_FILE_BUSY = 0x80400007;
inline constexpr CONAResult ECONA_FILE_TOO_BIG_DEVICE = 0x80400008;
inline constexpr CONAResult ECONA_FILE_TYPE_NOT_SUPPORTED = 0x80400009;
inline constexpr CONAResult ECONA_FILE_NO_PERMISSION_ON_PC = 0x8040000A;
inline constexpr CONAResult ECONA_INVALID_DATA_DEVICE = 0x80500000;
inline constexpr CONAResult ECONA_CURRENT_FOLDER_NOT_FOUND = 0x80500001;
inline constexpr CONAResult ECONA_FOLDER_PATH_TOO_LONG = 0x80500002;
inline constexpr CONAResult ECONA_FOLDER_NAME_INVALID = 0x80500003;
inline constexpr CONAResult ECONA_FOLDER_ALREADY_EXIST = 0x80500004;
inline constexpr CONAResult ECONA_FOLDER_NOT_FOUND = 0x80500005;
inline constexpr CONAResult ECONA_FOLDER_NO_PERMISSION = 0x80500006;
inline constexpr CONAResult ECONA_FOLDER_NOT_EMPTY = 0x80500007;
inline constexpr CONAResult ECONA_FOLDER_NO_PERMISSION_ON_PC = 0x80500008;
inline constexpr CONAResult ECONA_DEVICE_INSTALLER_BUSY = 0x80600000;

// The API version the program is written for.
inline constexpr uint32_t CONA_API_VERSION = 11;
// Media value passed when opening a phone's file system (any media).
inline constexpr uint32_t CONA_MEDIA_ANY = 1;
// Find option: include the memory type of each folder.
inline constexpr uint32_t CONA_FIND_USE_MEMORY_TYPE = 0x80;

struct CONAConnectionInfo {
  uint32_t deviceId = 0;  // identifier of the connection
  uint32_t media = 0;
  char16_t* deviceName = nullptr;
};

struct CONADeviceInfo {
  char16_t* serialNumber = nullptr;  // may be an empty text
  char16_t* friendlyName = nullptr;
  uint32_t connectionCount = 0;
  CONAConnectionInfo* connections = nullptr;
};

struct CONAFolderInfo {
  char16_t* name = nullptr;
  char16_t* time = nullptr;        // "YYYY-MM-DDThh:mm:ss"
  char16_t* memoryType = nullptr;  // "DEV", "MMC"; set with CONA_FIND_USE_MEMORY_TYPE
};

struct CONAFileInfo {
  char16_t* name = nullptr;
  char16_t* time = nullptr;
  uint64_t size = 0;
};

extern "C" {

TAVRIN_CONAPI_EXPORT CONAResult CONAInitialize(uint32_t apiVersion, const char16_t* applicationName, void* reserved);
TAVRIN_CONAPI_EXPORT CONAResult CONAUninitialize(uint32_t options);

TAVRIN_CONAPI_EXPORT CONAResult CONAOpenDM(CONAHandle* deviceManager);
TAVRIN_CONAPI_EXPORT CONAResult CONACloseDM(CONAHandle deviceManager);
TAVRIN_CONAPI_EXPORT CONAResult CONAGetDeviceCount(CONAHandle deviceManager, uint32_t* count);
// Fills up to *count descriptions; *count becomes the number filled.
TAVRIN_CONAPI_EXPORT CONAResult CONAGetDevices(CONAHandle deviceManager, uint32_t* count, CONADeviceInfo* devices);
TAVRIN_CONAPI_EXPORT CONAResult CONAFreeDeviceStructure(uint32_t count, CONADeviceInfo* devices);

// With a non-empty serial number the phone is found by it and *deviceId is
// not read; otherwise *deviceId names the connection.
TAVRIN_CONAPI_EXPORT CONAResult CONAOpenFS(const char16_t* serialNumber, uint32_t* media, CONAHandle* fileSystem,
                                           uint32_t* deviceId);
TAVRIN_CONAPI_EXPORT CONAResult CONACloseFS(CONAHandle fileSystem);

TAVRIN_CONAPI_EXPORT CONAResult CONARefreshDeviceMemoryValues(CONAHandle fileSystem);
// A comma-separated list of the memory types; free it with CONAFreeString.
TAVRIN_CONAPI_EXPORT CONAResult CONAGetMemoryTypes(CONAHandle fileSystem, char16_t** memoryTypes);
TAVRIN_CONAPI_EXPORT CONAResult CONAGetMemoryValues(CONAHandle fileSystem, const char16_t* memoryType,
                                                    uint64_t* freeBytes, uint64_t* totalBytes, uint64_t* usedBytes);
TAVRIN_CONAPI_EXPORT CONAResult CONAFreeString(char16_t* text);

// Folder paths have the phone's own form: "\\\\" for the list of memory
// roots, "\\\\C:\\Data\\" for a folder.
TAVRIN_CONAPI_EXPORT CONAResult CONAFindBegin(CONAHandle fileSystem, uint32_t options, CONAHandle* find,
                                              const char16_t* folderPath);
TAVRIN_CONAPI_EXPORT CONAResult CONAFindNextFolder(CONAHandle find, CONAFolderInfo* folder);
TAVRIN_CONAPI_EXPORT CONAResult CONAFindNextFile(CONAHandle find, CONAFileInfo* file);
TAVRIN_CONAPI_EXPORT CONAResult CONAFindEnd(CONAHandle find);
TAVRIN_CONAPI_EXPORT CONAResult CONAFreeFolderinfoStructure(CONAFolderInfo* folder);
TAVRIN_CONAPI_EXPORT CONAResult CONAFreeFileInfoStructure(CONAFileInfo* file);

}  // extern "C"

// Notifications about phones. The four slots come in this order; the
// defaults do nothing.
class TAVRIN_CONAPI_EXPORT CCONADeviceNotify {
 public:
  CCONADeviceNotify() = default;
  CCONADeviceNotify(const CCONADeviceNotify&) {}
  CCONADeviceNotify& operator=(const CCONADeviceNotify&) { return *this; }
  virtual ~CCONADeviceNotify();

  virtual void DeviceListUpdated() {}
  virtual void DeviceAdded(const char16_t* serialNumber, uint32_t status);
  virtual void DeviceRemoved(const char16_t* serialNumber, uint32_t status);
  virtual void DeviceUpdated(const char16_t* serialNumber, uint32_t status);

  // 0 when this object now receives notifications.
  CONAResult StartListening();
  CONAResult StopListening();

 private:
  bool listening_ = false;
};

}  // namespace tavrin
