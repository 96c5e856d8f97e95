// The memories of a phone and the databases in their "Data" folders.
#include <cctype>

#include "desktop/device/ConnectivityErrors.h"
#include "desktop/device/DeviceConnection.h"
#include "desktop/device/DeviceText.h"
#include "platform/Prompt.h"

namespace tavrin {
namespace {

constexpr double kBytesPerMegabyte = 1048576.0;
// Root names are held in four UTF-16 units with the terminator.
constexpr size_t kMaxRootUnits = 3;

// Compares byte by byte and then requires both texts to have ended, so "DE" does not equal "DEV".
// The casts matter because toupper is undefined for negative char values, which bytes of non-ASCII
// UTF-8 text can be.
bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Opens a phone's file system by serial number, or by connection when the
// serial is empty.
CONAResult OpenFileSystem(const std::string& serialNumber, uint32_t connectionId, CONAHandle& fileSystem) {
  const std::u16string serial = ToDeviceText(serialNumber);
  uint32_t media = CONA_MEDIA_ANY;
  // Only one key reaches the call: a serial goes with device id 0, an empty serial with the
  // connection id. The caller must close the handle when the result is CONA_OK.
  uint32_t deviceId = serialNumber.empty() ? connectionId : 0;
  return CONAOpenFS(serial.c_str(), &media, &fileSystem, &deviceId);
}

// The name up to its first ".", with the memory's suffix, cut so that it
// fits the caller's buffer without splitting a character.
std::string DatabaseEntry(const std::string& fileName, const char* suffix) {
  // A name without a dot is taken whole, because find then returns npos. "Contacts.v2.pdb" gives
  // "Contacts", and its phone memory entry reads "Contacts ( Phone Memory )".
  std::string base = fileName.substr(0, fileName.find('.'));
  const std::string tail = suffix;
  const size_t room = CDeviceConnection::kMaxDatabaseName - tail.size();
  if (base.size() > room) {
    // base[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
    // moves back: with room 10 and a two-byte character at bytes 9 and 10, the base ends up 9
    // bytes long.
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return base + tail;
}

bool EndsWithPdb(const std::string& name) {
  return name.size() >= 3 && SameIgnoringCase(name.substr(name.size() - 3), "PDB");
}

}  // namespace

// Asks for the space of each memory type the phone lists, but stores only DEV and MMC. Failures
// are silent, and figures that could not be read keep the values the caller passed in.
void CDeviceConnection::GetMemoryInfo(DeviceMemoryFigures& figures, const std::string& serialNumber,
                                      uint32_t connectionId) {
  CONAHandle fileSystem = 0;
  if (OpenFileSystem(serialNumber, connectionId, fileSystem) != CONA_OK) return;
  CONARefreshDeviceMemoryValues(fileSystem);
  char16_t* types = nullptr;
  if (CONAGetMemoryTypes(fileSystem, &types) != CONA_OK) {
    CONACloseFS(fileSystem);
    return;
  }
  const std::u16string list = types != nullptr ? std::u16string(types) : std::u16string();
  size_t start = 0;
  // For "DEV,MMC" the pieces start at 0 and 4; then start is 8, past the size of 7, and the loop
  // ends. An empty list still makes one pass, with an empty type.
  while (start <= list.size()) {
    size_t end = list.find(u',', start);
    if (end == std::u16string::npos) end = list.size();
    const std::u16string type = list.substr(start, end - start);
    // Moved on before the query, so that the continue below reaches the next type instead of
    // repeating this one.
    start = end + 1;
    uint64_t freeBytes = 0, totalBytes = 0, usedBytes = 0;
    if (CONAGetMemoryValues(fileSystem, type.c_str(), &freeBytes, &totalBytes, &usedBytes) != CONA_OK) continue;
    const auto total = static_cast<float>(static_cast<double>(totalBytes) / kBytesPerMegabyte);
    const auto free = static_cast<float>(static_cast<double>(freeBytes) / kBytesPerMegabyte);
    if (type == u"DEV") {
      figures.phoneTotal = total;
      figures.phoneFree = free;
    } else if (type == u"MMC") {
      figures.cardTotal = total;
      figures.cardFree = free;
    }
  }
  CONAFreeString(types);
  CONACloseFS(fileSystem);
}

// Lists the folders at the top of the phone's file system and keeps the names of those typed DEV
// and MMC. Unlike GetMemoryInfo it reports failures; a root that is not found stays as the caller
// passed it.
void CDeviceConnection::GetMemoryRoots(DeviceMemoryRoots& roots, const std::string& serialNumber,
                                       uint32_t connectionId) {
  CONAHandle fileSystem = 0;
  const CONAResult opened = OpenFileSystem(serialNumber, connectionId, fileSystem);
  if (opened != CONA_OK) {
    ReportConnectivityError("CPhoneListBox::ShowPhoneFolder(): CONAOpenFS failed!", opened);
    return;
  }
  CONAHandle find = 0;
  const CONAResult begun = CONAFindBegin(fileSystem, CONA_FIND_USE_MEMORY_TYPE, &find, u"\\\\");
  if (begun != CONA_OK) {
    ReportConnectivityError("", begun);
  } else {
    CONAFolderInfo folder;
    CONAResult next = CONA_OK;
    while ((next = CONAFindNextFolder(find, &folder)) == CONA_OK) {
      const std::string type = FromDeviceText(folder.memoryType);
      const std::u16string name = folder.name != nullptr ? std::u16string(folder.name) : std::u16string();
      const std::string root = FromDeviceText(FirstUnits(name, kMaxRootUnits));
      if (SameIgnoringCase(type, "DEV")) roots.phoneRoot = root;
      else if (SameIgnoringCase(type, "MMC")) roots.cardRoot = root;
      // Each filled structure is released before the next CONAFindNextFolder call reuses it; a
      // failed release is reported but does not end the listing.
      const CONAResult freed = CONAFreeFolderinfoStructure(&folder);
      if (freed != CONA_OK) {
        ReportConnectivityError("CPhoneListBox::ShowFolders(): CONAFreeFolderinfoStructure failed", freed);
      }
    }
    if (next != ECONA_ALL_LISTED) ReportConnectivityError("CPhoneListBox::ShowFiles(): CONAFindNextFile failed!", next);
    const CONAResult ended = CONAFindEnd(find);
    if (ended != CONA_OK) ReportConnectivityError("CPhoneListBox::ShowPhoneFolder(): CONAFindEnd failed!", ended);
  }
  const CONAResult closed = CONACloseFS(fileSystem);
  if (closed != CONA_OK) ReportConnectivityError("CPhoneListBox::ShowPhoneFolder(): CONACloseFS failed!", closed);
}

// Finds the chosen phone again among the connected ones, then lists the Data folders of its phone
// memory and card. With the API not ready, no phones, no choice or a failed device query the
// result is empty.
std::vector<std::string> CDeviceConnection::GetDeviceDatabases() {
  std::vector<std::string> names;
  if (!ApiReady()) return names;
  const uint32_t count = GetDeviceCount();
  if (count == 0) return names;
  const DeviceRecord* selected = state_->SelectedRecord();
  if (selected == nullptr) return names;
  const DeviceRecord record = *selected;

  std::vector<CONADeviceInfo> devices(count);
  // Goes in as the array's capacity and comes back as the number of entries filled in. The array
  // is then shrunk to it, so the loop and CONAFreeDeviceStructure cover just those.
  uint32_t filled = count;
  const CONAResult got = CONAGetDevices(deviceManager_, &filled, devices.data());
  if (got != CONA_OK) {
    ShowError(got == ECONA_NOT_INITIALIZED    ? "Connectivity API not initialized"
              : got == ECONA_INVALID_POINTER  ? "Invalid pointer"
              : got == ECONA_INVALID_PARAMETER ? "Invalid parameter"
              : got == ECONA_INVALID_HANDLE   ? "Invalid device handle"
                                              : "Unknown error",
              kDeviceCaption);
    return names;
  }
  devices.resize(filled);
  for (const CONADeviceInfo& device : devices) {
    const std::string serial = FromDeviceText(device.serialNumber);
    const uint32_t connection =
        device.connectionCount > 0 && device.connections != nullptr ? device.connections[0].deviceId : 0;
    const std::string key = serial.empty() ? std::to_string(connection) : serial;
    if (key != record.serialNumber) continue;
    CONAHandle fileSystem = 0;
    if (OpenFileSystem(serial, 0, fileSystem) != CONA_OK) continue;
    const struct {
      std::string root;
      const char* suffix;
      bool card;
    } memories[] = {{record.roots.phoneRoot, " ( Phone Memory )", false},
                    {record.roots.cardRoot, " ( Memory Card )", true}};
    for (const auto& memory : memories) {
      // Without a card there is no folder to look in, whereas the phone memory is tried even when
      // its root is empty.
      if (memory.card && memory.root.empty()) continue;
      // With the root "C:" this is \\C:\Data\.
      const std::u16string folderPath = u"\\\\" + ToDeviceText(memory.root) + u"\\Data\\";
      CONAHandle find = 0;
      if (CONAFindBegin(fileSystem, CONA_FIND_USE_MEMORY_TYPE, &find, folderPath.c_str()) != CONA_OK) continue;
      CONAFileInfo file;
      CONAResult next = CONA_OK;
      while ((next = CONAFindNextFile(find, &file)) == CONA_OK) {
        const std::string name = FromDeviceText(file.name);
        // Once kMaxDatabases names are held the listing goes on without adding more, so each
        // returned file info is still freed.
        if (EndsWithPdb(name) && names.size() < kMaxDatabases) names.push_back(DatabaseEntry(name, memory.suffix));
        if (CONAFreeFileInfoStructure(&file) != CONA_OK) {
          ShowError("Error during freeing memory :CONAFreeFileInfoStructure failed", kDeviceCaption);
        }
      }
      if (next != ECONA_ALL_LISTED) ShowError("Error getting device list", kDeviceCaption);
      if (CONAFindEnd(find) != CONA_OK) ShowError("Error getting device list : CONAFindEnd failed!", kDeviceCaption);
    }
    CONACloseFS(fileSystem);
  }
  if (CONAFreeDeviceStructure(static_cast<uint32_t>(devices.size()), devices.data()) != CONA_OK) {
    ShowError("Error memory free : CONAFreeDeviceStructure failed!", kDeviceCaption);
  }
  return names;
}

}  // namespace tavrin
