// The connectivity API over the simulated device store. Every call reads the
// store afresh, so phones added or removed with the store tool are seen at
// once; handles live in this process only.
#include "standins/conapi/ConnApi.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "standins/devicestore/DeviceStore.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

// The result of one search, gathered in full by CONAFindBegin. Later changes in the folder do not
// show up in a search that is already open.
struct FindState {
  struct Folder {
    std::string name, time, memoryType;
  };
  struct File {
    std::string name, time;
    uint64_t size = 0;
  };
  std::vector<Folder> folders;
  std::vector<File> files;
  // Folders and files have separate positions, so a caller may read the two lists in either order
  // or interleaved.
  size_t nextFolder = 0;
  size_t nextFile = 0;
};

// Everything the API remembers between calls. The mutex is not recursive: the API functions take
// it, and the helpers that receive an ApiState& expect it to be held already.
struct ApiState {
  std::mutex mutex;
  bool initialised = false;
  // One counter serves device managers, file systems and searches, so a handle of one kind is not
  // mistaken for another. CONAUninitialize does not reset it, so handles from before are not
  // handed out again after a new start.
  CONAHandle nextHandle = 1;
  std::set<CONAHandle> deviceManagers;
  std::map<CONAHandle, std::string> fileSystems;  // handle -> phone id
  std::map<CONAHandle, FindState> finds;
  // Borrowed pointers: a listener must be taken out before it dies, which its destructor does
  // through StopListening.
  std::set<const CCONADeviceNotify*> listeners;
};

// Never destroyed: notification objects may outlive static destruction order.
ApiState& State() {
  static ApiState* state = new ApiState;
  return *state;
}

// Copies the text into a new[] array with a closing zero, which the receiver must release through
// one of the API's free functions. Empty text gives an array holding just the zero, not a null
// pointer.
char16_t* NewText(const std::string& utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  auto* text = new char16_t[wide.size() + 1];
  std::copy(wide.begin(), wide.end(), text);
  text[wide.size()] = 0;
  return text;
}

// Clears the pointer as well, so freeing the same structure twice does no harm.
void FreeText(char16_t*& text) {
  delete[] text;
  text = nullptr;
}

// A null pointer reads as empty text; callers that must tell the two apart check for null first.
std::string FromWide(const char16_t* text) {
  return text == nullptr ? std::string() : Utf16ToUtf8(text);
}

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. Folding works byte by byte.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The modification time in UTC, such as "2024-05-01T09:30:00", or empty text when the path cannot
// be examined.
std::string TimeText(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  std::tm parts{};
  gmtime_r(&info.st_mtime, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

CONAHandle NewHandle(ApiState& state) { return state.nextHandle++; }

// The map keeps only the phone's id, so the phone itself is looked up in the store at each call.
// Callers report an empty result as ECONA_INVALID_HANDLE, whether the handle is unknown or the
// lookup found no phone.
std::optional<StoredPhone> PhoneOfFileSystem(ApiState& state, CONAHandle fileSystem) {
  const auto it = state.fileSystems.find(fileSystem);
  if (it == state.fileSystems.end()) return std::nullopt;
  return FindStoredPhone(DeviceStoreFolder(), it->second);
}

}  // namespace

extern "C" {

// Accepts versions from 1 up to CONA_API_VERSION. The other calls that work with handles, and
// StartListening, refuse to run until this has succeeded.
CONAResult CONAInitialize(uint32_t apiVersion, const char16_t* applicationName, void*) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (apiVersion == 0 || apiVersion > CONA_API_VERSION) return ECONA_UNSUPPORTED_API_VERSION;
  if (applicationName == nullptr) return ECONA_INVALID_POINTER;
  // The store can say that the connectivity software is missing.
  if (!IsConnectivityAvailable(DeviceStoreFolder())) return ECONA_INIT_FAILED;
  state.initialised = true;
  return CONA_OK;
}

// Initialisation is a flag, not a count: after two calls of CONAInitialize, one call here still
// ends the session. Open handles are dropped with it, while strings and structures already handed
// out remain the caller's to free.
CONAResult CONAUninitialize(uint32_t) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  state.initialised = false;
  state.deviceManagers.clear();
  state.fileSystems.clear();
  state.finds.clear();
  return CONA_OK;
}

CONAResult CONAOpenDM(CONAHandle* deviceManager) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (deviceManager == nullptr) return ECONA_INVALID_POINTER;
  *deviceManager = NewHandle(state);
  state.deviceManagers.insert(*deviceManager);
  return CONA_OK;
}

CONAResult CONACloseDM(CONAHandle deviceManager) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (state.deviceManagers.erase(deviceManager) == 0) return ECONA_INVALID_HANDLE;
  return CONA_OK;
}

// The number can be out of date by the time CONAGetDevices is called, since both read the store
// for themselves.
CONAResult CONAGetDeviceCount(CONAHandle deviceManager, uint32_t* count) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (count == nullptr) return ECONA_INVALID_POINTER;
  if (state.deviceManagers.count(deviceManager) == 0) return ECONA_INVALID_HANDLE;
  *count = static_cast<uint32_t>(ListStoredPhones(DeviceStoreFolder()).size());
  return CONA_OK;
}

// On entry count is the room in the devices array, on return the number of entries filled. With
// room for 2 and 3 phones in the store, the first 2 are filled and the call still returns CONA_OK.
CONAResult CONAGetDevices(CONAHandle deviceManager, uint32_t* count, CONADeviceInfo* devices) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (count == nullptr || devices == nullptr) return ECONA_INVALID_POINTER;
  if (*count == 0) return ECONA_INVALID_PARAMETER;
  if (state.deviceManagers.count(deviceManager) == 0) return ECONA_INVALID_HANDLE;
  const auto phones = ListStoredPhones(DeviceStoreFolder());
  const uint32_t filled = std::min<uint32_t>(*count, static_cast<uint32_t>(phones.size()));
  for (uint32_t i = 0; i < filled; ++i) {
    CONADeviceInfo& info = devices[i];
    // The old contents of an entry are overwritten without being freed, so a reused array must
    // first go through CONAFreeDeviceStructure.
    info.serialNumber = NewText(phones[i].serial);
    info.friendlyName = NewText(phones[i].name);
    info.connectionCount = 1;
    // Allocated as an array of one because CONAFreeDeviceStructure releases it with delete[].
    info.connections = new CONAConnectionInfo[1];
    info.connections[0].deviceId = phones[i].connection;
    info.connections[0].media = CONA_MEDIA_ANY;
    info.connections[0].deviceName = NewText(phones[i].name);
  }
  *count = filled;
  return CONA_OK;
}

// Frees what the entries point to, not the array itself, which belongs to the caller. It touches
// no shared state, so it takes no lock and also works after CONAUninitialize. The count must not
// exceed the number of entries that CONAGetDevices filled.
CONAResult CONAFreeDeviceStructure(uint32_t count, CONADeviceInfo* devices) {
  if (devices == nullptr) return ECONA_INVALID_POINTER;
  for (uint32_t i = 0; i < count; ++i) {
    CONADeviceInfo& info = devices[i];
    FreeText(info.serialNumber);
    FreeText(info.friendlyName);
    for (uint32_t k = 0; k < info.connectionCount && info.connections != nullptr; ++k) {
      FreeText(info.connections[k].deviceName);
    }
    // The names inside the connections have to go first, as they are reached through this array.
    delete[] info.connections;
    info.connections = nullptr;
    info.connectionCount = 0;
  }
  return CONA_OK;
}

CONAResult CONAOpenFS(const char16_t* serialNumber, uint32_t* media, CONAHandle* fileSystem, uint32_t* deviceId) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (serialNumber == nullptr || media == nullptr || fileSystem == nullptr || deviceId == nullptr) {
    return ECONA_INVALID_POINTER;
  }
  const std::string serial = FromWide(serialNumber);
  for (const auto& phone : ListStoredPhones(DeviceStoreFolder())) {
    // A phone is found by its serial number. When the caller passes an empty one, only phones
    // without a serial are considered, and the connection number must equal *deviceId; a phone
    // that has a serial is not found by its connection number.
    const bool match = serial.empty() ? phone.serial.empty() && phone.connection == *deviceId : phone.serial == serial;
    if (!match) continue;
    *fileSystem = NewHandle(state);
    // Stores the id rather than the phone record, so later calls see the phone's current state.
    state.fileSystems[*fileSystem] = phone.id;
    if (serial.empty()) *deviceId = phone.connection;
    return CONA_OK;
  }
  // The error tells which way the search went: by connection number or by serial.
  return serial.empty() ? ECONA_NO_CONNECTION_VIA_DEVID : ECONA_DEVICE_NOT_FOUND;
}

// Searches begun on this file system stay open, as each holds its own lists; they end with
// CONAFindEnd.
CONAResult CONACloseFS(CONAHandle fileSystem) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (state.fileSystems.erase(fileSystem) == 0) return ECONA_INVALID_HANDLE;
  return CONA_OK;
}

// Has nothing to refresh, because memory values are read from the store at each request; it only
// checks the handle.
CONAResult CONARefreshDeviceMemoryValues(CONAHandle fileSystem) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  return state.fileSystems.count(fileSystem) != 0 ? CONA_OK : ECONA_INVALID_HANDLE;
}

CONAResult CONAGetMemoryTypes(CONAHandle fileSystem, char16_t** memoryTypes) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (memoryTypes == nullptr) return ECONA_INVALID_POINTER;
  const auto phone = PhoneOfFileSystem(state, fileSystem);
  if (!phone) return ECONA_INVALID_HANDLE;
  // With both memories present the text is "DEV,MMC"; with the card alone it is "MMC", without a
  // leading comma; with neither it is empty.
  std::string types;
  if (phone->phone.present) types = "DEV";
  if (phone->card.present) types += types.empty() ? "MMC" : ",MMC";
  *memoryTypes = NewText(types);
  return CONA_OK;
}

CONAResult CONAGetMemoryValues(CONAHandle fileSystem, const char16_t* memoryType, uint64_t* freeBytes,
                               uint64_t* totalBytes, uint64_t* usedBytes) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (memoryType == nullptr || freeBytes == nullptr || totalBytes == nullptr || usedBytes == nullptr) {
    return ECONA_INVALID_POINTER;
  }
  const auto phone = PhoneOfFileSystem(state, fileSystem);
  if (!phone) return ECONA_INVALID_HANDLE;
  const std::string type = FromWide(memoryType);
  const std::string store = DeviceStoreFolder();
  // The store's folder lookup doubles as the check of the memory type: an empty folder means the
  // type cannot be used, and the outputs are left untouched.
  const std::string folder = StoredMemoryFolder(store, *phone, type);
  if (folder.empty()) return ECONA_INVALID_PARAMETER;
  *totalBytes = type == "DEV" ? phone->phone.total : phone->card.total;
  *freeBytes = StoredMemoryFree(store, *phone, type);
  *usedBytes = *totalBytes - *freeBytes;
  return CONA_OK;
}

// For single strings such as the one from CONAGetMemoryTypes. Null is accepted, since delete[]
// ignores it.
CONAResult CONAFreeString(char16_t* text) {
  delete[] text;
  return CONA_OK;
}

// Lists one folder and keeps the result under a new handle for CONAFindNextFolder and
// CONAFindNextFile. An empty path lists the memory roots. On an error no handle is made and *find
// is not changed.
CONAResult CONAFindBegin(CONAHandle fileSystem, uint32_t options, CONAHandle* find, const char16_t* folderPath) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (find == nullptr || folderPath == nullptr) return ECONA_INVALID_POINTER;
  const auto phone = PhoneOfFileSystem(state, fileSystem);
  if (!phone) return ECONA_INVALID_HANDLE;
  const bool withType = (options & CONA_FIND_USE_MEMORY_TYPE) != 0;

  // The path's parts: the memory root, then folders below it.
  const std::string path = FromWide(folderPath);
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty pieces are dropped, so leading, doubled and trailing backslashes do not matter: "\A\\B\"
  // gives the parts "A" and "B", and "\" alone gives none.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }

  FindState result;
  const std::string store = DeviceStoreFolder();
  if (parts.empty()) {
    // At the top level the memories that are present appear as folders named by their roots, the
    // phone's own before the card.
    for (const auto* memory : {&phone->phone, &phone->card}) {
      if (!memory->present) continue;
      const std::string type = memory == &phone->phone ? "DEV" : "MMC";
      result.folders.push_back({memory->root, TimeText(StoredMemoryFolder(store, *phone, type)), withType ? type : ""});
    }
  } else {
    // The first part must name the root of a memory that is present. The comparison ignores case,
    // while the folder names below it go to the file system as written.
    std::string type;
    if (phone->phone.present && SameIgnoringCase(parts[0], phone->phone.root)) type = "DEV";
    else if (phone->card.present && SameIgnoringCase(parts[0], phone->card.root)) type = "MMC";
    if (type.empty()) return ECONA_FOLDER_NOT_FOUND;
    std::string folder = StoredMemoryFolder(store, *phone, type);
    // Starts at 1 because part 0, the root, has already been turned into the memory's folder.
    for (size_t i = 1; i < parts.size(); ++i) {
      // A folder name must not lead out of the phone's memory.
      if (!IsSafePathPart(parts[i])) return ECONA_FOLDER_NAME_INVALID;
      folder = JoinPath(folder, parts[i]);
    }
    // The error-code forms keep file system errors from being thrown out of this C interface; a
    // folder that cannot be examined counts as not found.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return ECONA_FOLDER_NOT_FOUND;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    // Directory order is unspecified, so sorting by name makes the listing repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
      const std::string name = entry.path().filename().string();
      // Entries that are neither a folder nor a regular file, such as sockets, are left out.
      if (entry.is_directory(ec)) {
        result.folders.push_back({name, TimeText(entry.path().string()), withType ? type : ""});
      } else if (entry.is_regular_file(ec)) {
        result.files.push_back({name, TimeText(entry.path().string()), entry.file_size(ec)});
      }
    }
  }
  *find = NewHandle(state);
  state.finds[*find] = std::move(result);
  return CONA_OK;
}

// Hands out one folder per call until ECONA_ALL_LISTED, which leaves the structure unchanged. The
// texts are copies, so they outlive the search and must be freed with CONAFreeFolderinfoStructure.
CONAResult CONAFindNextFolder(CONAHandle find, CONAFolderInfo* folder) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (folder == nullptr) return ECONA_INVALID_POINTER;
  const auto it = state.finds.find(find);
  if (it == state.finds.end()) return ECONA_INVALID_HANDLE;
  FindState& search = it->second;
  if (search.nextFolder >= search.folders.size()) return ECONA_ALL_LISTED;
  const auto& found = search.folders[search.nextFolder++];
  folder->name = NewText(found.name);
  folder->time = NewText(found.time);
  folder->memoryType = NewText(found.memoryType);
  return CONA_OK;
}

// Works like CONAFindNextFolder on the file list; each filled structure goes to
// CONAFreeFileInfoStructure.
CONAResult CONAFindNextFile(CONAHandle find, CONAFileInfo* file) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  if (file == nullptr) return ECONA_INVALID_POINTER;
  const auto it = state.finds.find(find);
  if (it == state.finds.end()) return ECONA_INVALID_HANDLE;
  FindState& search = it->second;
  if (search.nextFile >= search.files.size()) return ECONA_ALL_LISTED;
  const auto& found = search.files[search.nextFile++];
  file->name = NewText(found.name);
  file->time = NewText(found.time);
  file->size = found.size;
  return CONA_OK;
}

// Drops the lists and the handle. A search needs this even after ECONA_ALL_LISTED, which does not
// close it.
CONAResult CONAFindEnd(CONAHandle find) {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  return state.finds.erase(find) != 0 ? CONA_OK : ECONA_INVALID_HANDLE;
}

// Frees the three texts but not the structure itself, and needs no initialised API.
CONAResult CONAFreeFolderinfoStructure(CONAFolderInfo* folder) {
  if (folder == nullptr) return ECONA_INVALID_POINTER;
  FreeText(folder->name);
  FreeText(folder->time);
  FreeText(folder->memoryType);
  return CONA_OK;
}

CONAResult CONAFreeFileInfoStructure(CONAFileInfo* file) {
  if (file == nullptr) return ECONA_INVALID_POINTER;
  FreeText(file->name);
  FreeText(file->time);
  return CONA_OK;
}

}  // extern "C"

// Takes the object out of the listener set, so that no pointer to a dead object stays there.
CCONADeviceNotify::~CCONADeviceNotify() { StopListening(); }

void CCONADeviceNotify::DeviceAdded(const char16_t*, uint32_t) {}
void CCONADeviceNotify::DeviceRemoved(const char16_t*, uint32_t) {}
void CCONADeviceNotify::DeviceUpdated(const char16_t*, uint32_t) {}

// Listeners are kept in a set, so starting twice registers the object once and a single stop is
// enough.
CONAResult CCONADeviceNotify::StartListening() {
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.initialised) return ECONA_NOT_INITIALIZED;
  state.listeners.insert(this);
  listening_ = true;
  return CONA_OK;
}

// Does not ask for an initialised API: CONAUninitialize leaves the listener set alone, and an
// object must still be able to leave it afterwards.
CONAResult CCONADeviceNotify::StopListening() {
  if (!listening_) return CONA_OK;
  ApiState& state = State();
  std::lock_guard lock(state.mutex);
  state.listeners.erase(this);
  listening_ = false;
  return CONA_OK;
}

}  // namespace tavrin
