#pragma once
// The simulated device store: one folder that holds the Nokia phones, the
// Windows Mobile devices and the Palm Desktop users that the stand-ins for
// the device software act on, so every transfer can be carried out and
// checked on a PC without devices.
//
//   nokia/connectivity.ini          available=0 makes the connectivity API refuse to start
//   nokia/phone<N>/phone.ini        name, serial, connection, phone.root, phone.total, card.root, card.total
//   nokia/phone<N>/DEV/...          phone memory (its "Data" folder receives databases)
//   nokia/phone<N>/MMC/...          memory card, when the phone has one
//   winmobile/device<N>/device.ini  name, connected
//   winmobile/device<N>/fs/...      the device's file system (\IPSM\My Documents -> fs/IPSM/My Documents)
//   winmobile/device<N>/registry.txt the device's registry
//   palm/users.txt                  Palm Desktop users, one a line, in their order
//   palm/queue/<user>/...           files marked for installation at the user's next HotSync
//
// Folder names inside the store are chosen by the store itself (phone1,
// device2); a text that comes from a device or a user only becomes a path
// part after IsSafePathPart has accepted it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

// $TAVRIN_DEVICE_STORE, else $XDG_DATA_HOME/tavrin/devices, else
// $HOME/.local/share/tavrin/devices.
std::string DeviceStoreFolder();

// Key=value files.
using StoreSettings = std::map<std::string, std::string>;
StoreSettings ReadStoreSettings(const std::string& path);
bool WriteStoreSettings(const std::string& path, const StoreSettings& settings);

// Bytes in the regular files below a folder (0 when it does not exist).
uint64_t StoreUsedBytes(const std::string& folder);
// Files below a folder, as paths relative to it with '/', sorted.
std::vector<std::string> StoreListFiles(const std::string& folder);

// ---- Nokia phones ----
struct StoredMemory {
  bool present = false;
  std::string root;    // the root folder's name on the phone, e.g. "C:"
  uint64_t total = 0;  // bytes
};

struct StoredPhone {
  std::string id;  // folder name in the store, e.g. "phone1"
  std::string name;
  std::string serial;       // may be empty: the phone is then known by its connection
  uint32_t connection = 0;  // identifier of the phone's first connection
  StoredMemory phone;       // memory type "DEV"
  StoredMemory card;        // memory type "MMC"
};

bool IsConnectivityAvailable(const std::string& store);
bool SetConnectivityAvailable(const std::string& store, bool available);

// In the order the phones were added.
std::vector<StoredPhone> ListStoredPhones(const std::string& store);
std::optional<StoredPhone> FindStoredPhone(const std::string& store, const std::string& id);
// Adds a phone and fills phone.id; creates the memory folders with their
// "Data" folders. A zero connection gets the next free number.
bool AddStoredPhone(const std::string& store, StoredPhone& phone, std::string& error);
bool RemoveStoredDevice(const std::string& store, const std::string& id, std::string& error);
// The folder of a memory ("DEV" or "MMC"), empty for an unknown type or a
// memory the phone does not have.
std::string StoredMemoryFolder(const std::string& store, const StoredPhone& phone, const std::string& memoryType);
// Total less the bytes of the files in the memory, never below 0.
uint64_t StoredMemoryFree(const std::string& store, const StoredPhone& phone, const std::string& memoryType);

// ---- Windows Mobile devices ----
struct StoredWinMobile {
  std::string id;  // e.g. "device1"
  std::string name;
  bool connected = true;
};

std::vector<StoredWinMobile> ListStoredWinMobiles(const std::string& store);
// The device the desktop connection reaches: the first connected one.
std::optional<StoredWinMobile> ConnectedWinMobile(const std::string& store);
// Adds a device with the folders "\IPSM\My Documents" and "\Windows" and an
// empty registry.
bool AddStoredWinMobile(const std::string& store, StoredWinMobile& device, std::string& error);
std::string WinMobileFileSystem(const std::string& store, const StoredWinMobile& device);
std::string WinMobileRegistryFile(const std::string& store, const StoredWinMobile& device);

// A device path in its own form ("\IPSM\My Documents\a.pdb", "\" for the
// root) as a path below the device's file system folder. Nothing when a part
// is not a safe path part ('/', "..", ".", NUL) or the path does not start
// with '\'. Empty parts (doubled backslashes) are skipped.
std::optional<std::string> WinMobileHostPath(const std::string& fileSystem, const std::string& devicePath);

// The device registry: keys (case-insensitive paths without a leading
// backslash) with typed values.
struct StoredRegistryValue {
  uint32_t type = 0;
  std::string data;  // raw bytes
};
struct StoredRegistry {
  // key path (lower case) -> value name (lower case) -> value
  std::map<std::string, std::map<std::string, StoredRegistryValue>> keys;
};
StoredRegistry ReadStoredRegistry(const std::string& path);
bool WriteStoredRegistry(const std::string& path, const StoredRegistry& registry);
// Lower-cases ASCII and strips leading and trailing backslashes.
std::string NormaliseRegistryName(const std::string& name);

// ---- Palm Desktop users ----
std::vector<std::string> ListStoredPalmUsers(const std::string& store);
bool AddStoredPalmUser(const std::string& store, const std::string& user, std::string& error);
bool RemoveStoredPalmUser(const std::string& store, const std::string& user, std::string& error);
// The user's install queue folder; nothing for an unknown user or a name
// that is not a safe path part.
std::optional<std::string> StoredPalmQueue(const std::string& store, const std::string& user);

}  // namespace tavrin
