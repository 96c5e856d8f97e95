/*
 * Keeps simulated devices as plain folders and small text files, and rebuilds its structs from
 * disk on each call, so nothing is cached between calls. Devices live in numbered folders:
 * NumberedFolders finds them for the listings, and NextNumberedFolder names new ones for the Add
 * functions. Settings, registry and user lists are read with ReadLines and written with
 * WriteLines, which replaces a whole file. Adding a phone or a Windows Mobile device makes the
 * folders first and the files in them afterwards, and removes the folder again if that fails. Ids,
 * user names and device paths pass IsSafePathPart before they are joined into a path.
 */
#include "standins/devicestore/DeviceStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// create_directories returns false when the folder is already there, so success is judged by
// whether a folder stands at the path afterwards.
bool MakeFolders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

// Returns 0 for anything that is not a number through to its end, so "12" gives 12 while "12a" and
// an empty text give 0. Callers therefore cannot tell a stored 0 from an unreadable one.
uint64_t ToNumber(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  return (end != nullptr && *end == '\0') ? value : 0;
}

// Sub-folders named prefix<N>, in the order of N.
std::vector<std::string> NumberedFolders(const std::string& parent, const std::string& prefix) {
  std::vector<std::pair<uint64_t, std::string>> found;
  std::error_code ec;
  // A parent that does not exist sets ec, so the loop is never entered and the result is empty
  // rather than an exception.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!it->is_directory(ec) || name.rfind(prefix, 0) != 0) continue;
    const uint64_t number = ToNumber(name.substr(prefix.size()));
    // Zero stands for a bad suffix here, so "phone", "phone0" and "phone1x" are all passed over.
    if (number > 0) found.emplace_back(number, name);
  }
  // The pairs sort by number first, which puts phone2 before phone10; sorting the names as text
  // would reverse them.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& entry : found) names.push_back(entry.second);
  return names;
}

// Goes one above the highest number in use and does not fill gaps: phone1 and phone3 give phone4.
// An empty or absent parent gives number 1.
std::string NextNumberedFolder(const std::string& parent, const std::string& prefix) {
  uint64_t highest = 0;
  for (const auto& name : NumberedFolders(parent, prefix)) {
    highest = std::max(highest, ToNumber(name.substr(prefix.size())));
  }
  return prefix + std::to_string(highest + 1);
}

std::string NokiaFolder(const std::string& store) { return JoinPath(store, "nokia"); }
std::string WinMobileFolder(const std::string& store) { return JoinPath(store, "winmobile"); }
std::string PalmFolder(const std::string& store) { return JoinPath(store, "palm"); }

// Two lower-case digits per byte, high half first: byte 0xAF becomes "af". The loop variable is
// unsigned so that the shift yields an index from 0 to 15.
std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Takes the digits in pairs, so "0aff" gives the two bytes 0x0A and 0xFF. std::stoi throws on a
// pair that does not start with a hex digit, so the text has to pass IsHexText first.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Writes a neighbouring ".new" file and renames it over the target, so a failed write leaves the
// previous content in place. The inner block closes the stream before the rename. Lines are
// written as given; callers must already have refused line breaks inside them.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& line : lines) out << line << '\n';
    // Flushing here brings a late write error, such as a full disk, to light while the old file
    // can still be kept; the stream's destructor would hide it.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  return !ec;
}

// A file that cannot be opened gives an empty list, just like an empty file. The stream is binary,
// so the '\r' of CRLF line ends has to be taken off by hand.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// An empty text passes, since a registry value may have no data.
bool IsHexText(const std::string& text) {
  return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// A variable set to an empty text counts as unset for the first two choices. The folder is only
// named here, not created.
std::string DeviceStoreFolder() {
  if (const char* store = std::getenv("TAVRIN_DEVICE_STORE"); store != nullptr && *store != '\0') return store;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    return JoinPath(data, "tavrin/devices");
  }
  const char* home = std::getenv("HOME");
  return JoinPath(home != nullptr ? home : "/tmp", ".local/share/tavrin/devices");
}

// Splits at the first '=', so "name=a=b" gives the value "a=b". Spaces are kept, and a repeated
// key takes its last value.
StoreSettings ReadStoreSettings(const std::string& path) {
  StoreSettings settings;
  for (const auto& line : ReadLines(path)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos || line.empty() || line.front() == '#') continue;
    settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

// All lines are built before the file is touched, so a refused value leaves the old file as it
// was. The file is rewritten in key order, and any comment lines it held are lost.
bool WriteStoreSettings(const std::string& path, const StoreSettings& settings) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : settings) {
    // A line break in a value would make a second setting.
    if (value.find_first_of("\r\n") != std::string::npos) return false;
    lines.push_back(key + "=" + value);
  }
  return WriteLines(path, lines);
}

// Counts file contents only; folders and the space lost to disk blocks add nothing.
uint64_t StoreUsedBytes(const std::string& folder) {
  uint64_t used = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) used += it->file_size(ec);
  }
  return used;
}

std::vector<std::string> StoreListFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), folder, ec).generic_string());
  }
  // Directory iteration has no defined order, so sorting is what makes the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// ---- Nokia phones ----

bool IsConnectivityAvailable(const std::string& store) {
  const auto settings = ReadStoreSettings(JoinPath(NokiaFolder(store), "connectivity.ini"));
  const auto it = settings.find("available");
  // Only the exact text "0" means unavailable. A missing file or key counts as available, so a new
  // store works without this file.
  return it == settings.end() || it->second != "0";
}

bool SetConnectivityAvailable(const std::string& store, bool available) {
  // The folder must exist first, because WriteLines cannot open a file in a missing one.
  if (!MakeFolders(NokiaFolder(store))) return false;
  return WriteStoreSettings(JoinPath(NokiaFolder(store), "connectivity.ini"), {{"available", available ? "1" : "0"}});
}

std::optional<StoredPhone> FindStoredPhone(const std::string& store, const std::string& id) {
  if (!IsSafePathPart(id)) return std::nullopt;
  const std::string folder = JoinPath(NokiaFolder(store), id);
  const auto settings = ReadStoreSettings(JoinPath(folder, "phone.ini"));
  // A missing phone.ini and one without settings look the same here: there is no such phone.
  if (settings.empty()) return std::nullopt;
  auto get = [&](const char* key) {
    const auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second;
  };
  StoredPhone phone;
  phone.id = id;
  phone.name = get("name");
  phone.serial = get("serial");
  phone.connection = static_cast<uint32_t>(ToNumber(get("connection")));
  phone.phone.root = get("phone.root");
  // Presence is not stored on its own: an empty root means the phone lacks that memory, which is
  // how AddStoredPhone writes it.
  phone.phone.present = !phone.phone.root.empty();
  phone.phone.total = ToNumber(get("phone.total"));
  phone.card.root = get("card.root");
  phone.card.present = !phone.card.root.empty();
  phone.card.total = ToNumber(get("card.total"));
  return phone;
}

// A numbered folder without a usable phone.ini is left out, though its number still counts when
// the next id is chosen.
std::vector<StoredPhone> ListStoredPhones(const std::string& store) {
  std::vector<StoredPhone> phones;
  for (const auto& id : NumberedFolders(NokiaFolder(store), "phone")) {
    if (auto phone = FindStoredPhone(store, id)) phones.push_back(*phone);
  }
  return phones;
}

bool AddStoredPhone(const std::string& store, StoredPhone& phone, std::string& error) {
  const std::string parent = NokiaFolder(store);
  if (!MakeFolders(parent)) {
    error = "cannot create " + parent;
    return false;
  }
  // With phones on connections 1 and 4 the new one gets 5; the first phone in a store gets 1. A
  // non-zero connection is kept as the caller gave it.
  if (phone.connection == 0) {
    uint32_t highest = 0;
    for (const auto& other : ListStoredPhones(store)) highest = std::max(highest, other.connection);
    phone.connection = highest + 1;
  }
  phone.id = NextNumberedFolder(parent, "phone");
  const std::string folder = JoinPath(parent, phone.id);
  StoreSettings settings{{"name", phone.name},
                         {"serial", phone.serial},
                         {"connection", std::to_string(phone.connection)},
                         {"phone.root", phone.phone.present ? phone.phone.root : ""},
                         {"phone.total", std::to_string(phone.phone.total)},
                         {"card.root", phone.card.present ? phone.card.root : ""},
                         {"card.total", std::to_string(phone.card.total)}};
  if (!MakeFolders(folder) || !WriteStoreSettings(JoinPath(folder, "phone.ini"), settings)) {
    error = "cannot write " + folder + " (a text may hold a line break)";
    std::error_code ec;
    // Clears the half-made folder so that it neither lingers nor takes up a number.
    fs::remove_all(folder, ec);
    return false;
  }
  if (phone.phone.present) MakeFolders(JoinPath(folder, "DEV/Data"));
  if (phone.card.present) MakeFolders(JoinPath(folder, "MMC/Data"));
  return true;
}

bool RemoveStoredDevice(const std::string& store, const std::string& id, std::string& error) {
  // The check comes before any path is built because the folder is deleted with everything in it;
  // an id of ".." would otherwise name the store itself.
  if (!IsSafePathPart(id)) {
    error = "not a device id: " + id;
    return false;
  }
  // Phones are searched before Windows Mobile devices, and the search ends at the first folder
  // found. Ids made by this store cannot clash, as they begin with "phone" or "device".
  for (const std::string& parent : {NokiaFolder(store), WinMobileFolder(store)}) {
    const std::string folder = JoinPath(parent, id);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
      fs::remove_all(folder, ec);
      if (ec) error = ec.message();
      return !ec;
    }
  }
  error = "no device " + id;
  return false;
}

// The type is matched exactly, so "dev" gives an empty result. Callers must test for empty before
// using it as a path.
std::string StoredMemoryFolder(const std::string& store, const StoredPhone& phone, const std::string& memoryType) {
  const std::string folder = JoinPath(NokiaFolder(store), phone.id);
  if (memoryType == "DEV" && phone.phone.present) return JoinPath(folder, "DEV");
  if (memoryType == "MMC" && phone.card.present) return JoinPath(folder, "MMC");
  return {};
}

uint64_t StoredMemoryFree(const std::string& store, const StoredPhone& phone, const std::string& memoryType) {
  const std::string folder = StoredMemoryFolder(store, phone, memoryType);
  if (folder.empty()) return 0;
  // A non-empty folder proves that the type is "DEV" or "MMC", so whatever is not "DEV" is the
  // card.
  const uint64_t total = memoryType == "DEV" ? phone.phone.total : phone.card.total;
  const uint64_t used = StoreUsedBytes(folder);
  // The values are unsigned, so subtracting without the test would wrap to a huge number. With a
  // total of 1000, 300 used leaves 700 and 1200 used leaves 0.
  return used >= total ? 0 : total - used;
}

// ---- Windows Mobile devices ----

std::vector<StoredWinMobile> ListStoredWinMobiles(const std::string& store) {
  std::vector<StoredWinMobile> devices;
  for (const auto& id : NumberedFolders(WinMobileFolder(store), "device")) {
    const auto settings = ReadStoreSettings(JoinPath(JoinPath(WinMobileFolder(store), id), "device.ini"));
    // Unlike a phone, a device whose device.ini is missing is still listed, with an empty name and
    // connected left at its default of true.
    StoredWinMobile device;
    device.id = id;
    if (auto it = settings.find("name"); it != settings.end()) device.name = it->second;
    if (auto it = settings.find("connected"); it != settings.end()) device.connected = it->second != "0";
    devices.push_back(device);
  }
  return devices;
}

// The lowest number wins: with device1 disconnected and device2 and device3 connected, the result
// is device2.
std::optional<StoredWinMobile> ConnectedWinMobile(const std::string& store) {
  for (const auto& device : ListStoredWinMobiles(store)) {
    if (device.connected) return device;
  }
  return std::nullopt;
}

bool AddStoredWinMobile(const std::string& store, StoredWinMobile& device, std::string& error) {
  const std::string parent = WinMobileFolder(store);
  if (!MakeFolders(parent)) {
    error = "cannot create " + parent;
    return false;
  }
  device.id = NextNumberedFolder(parent, "device");
  const std::string folder = JoinPath(parent, device.id);
  // The steps stop at the first failure. The folders come first because both files are written
  // into the device folder they create.
  if (!MakeFolders(JoinPath(folder, "fs/IPSM/My Documents")) || !MakeFolders(JoinPath(folder, "fs/Windows")) ||
      !WriteStoreSettings(JoinPath(folder, "device.ini"),
                          {{"name", device.name}, {"connected", device.connected ? "1" : "0"}}) ||
      !WriteStoredRegistry(JoinPath(folder, "registry.txt"), {})) {
    error = "cannot write " + folder;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return false;
  }
  return true;
}

// Only builds the path, without looking at the disk; the result is the base that WinMobileHostPath
// expects as its first argument.
std::string WinMobileFileSystem(const std::string& store, const StoredWinMobile& device) {
  return JoinPath(JoinPath(WinMobileFolder(store), device.id), "fs");
}

std::string WinMobileRegistryFile(const std::string& store, const StoredWinMobile& device) {
  return JoinPath(JoinPath(WinMobileFolder(store), device.id), "registry.txt");
}

// With the base "S/fs", "\IPSM\My Documents\a.pdb" becomes "S/fs/IPSM/My Documents/a.pdb". Letter
// case is kept, and the result need not exist.
std::optional<std::string> WinMobileHostPath(const std::string& fileSystem, const std::string& devicePath) {
  if (devicePath.empty() || devicePath.front() != '\\') return std::nullopt;
  std::string host = fileSystem;
  size_t start = 1;
  // For "\" alone, start and size are both 1: the single pass finds an empty part and the base
  // folder itself is returned. Each pass moves start beyond end, so the loop finishes.
  while (start <= devicePath.size()) {
    size_t end = devicePath.find('\\', start);
    if (end == std::string::npos) end = devicePath.size();
    const std::string part = devicePath.substr(start, end - start);
    if (!part.empty()) {
      if (!IsSafePathPart(part)) return std::nullopt;
      host = JoinPath(host, part);
    }
    start = end + 1;
  }
  return host;
}

// "\Software\Apps\" becomes "software\apps"; doubled backslashes inside are kept. Reading and
// writing the registry do not call this, so names must be normalised before they are used as map
// keys.
std::string NormaliseRegistryName(const std::string& name) {
  std::string out = Lower(name);
  while (!out.empty() && out.front() == '\\') out.erase(out.begin());
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// One line per key ("K\t<key>") and per value ("V\t<key>\t<name>\t<type>\t<hex>").
StoredRegistry ReadStoredRegistry(const std::string& path) {
  StoredRegistry registry;
  for (const auto& line : ReadLines(path)) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    if (fields.size() == 2 && fields[0] == "K") {
      // The bare lookup creates the key, which keeps keys that have no values.
      registry.keys[fields[1]];
    } else if (fields.size() >= 4 && fields[0] == "V") {
      // std::getline yields no field after a trailing tab, so a value with empty data arrives with
      // four fields instead of five.
      const std::string hex = fields.size() > 4 ? fields[4] : std::string();
      if (!IsHexText(hex)) continue;
      // The value's line also creates its key, so it does not depend on an earlier K line. If a
      // name occurs twice, the later line wins.
      registry.keys[fields[1]][fields[2]] = {static_cast<uint32_t>(ToNumber(fields[3])), FromHex(hex)};
    }
  }
  return registry;
}

bool WriteStoredRegistry(const std::string& path, const StoredRegistry& registry) {
  std::vector<std::string> lines;
  for (const auto& [key, values] : registry.keys) {
    // Tabs and line breaks separate fields and records and have no escape form, so a name holding
    // one is refused before anything is written.
    if (key.find_first_of("\t\r\n") != std::string::npos) return false;
    lines.push_back("K\t" + key);
    for (const auto& [name, value] : values) {
      if (name.find_first_of("\t\r\n") != std::string::npos) return false;
      // Data is written as hex and may therefore hold any byte: type 1 with the single byte 0x41
      // ends the line as "1", a tab and "41".
      lines.push_back("V\t" + key + "\t" + name + "\t" + std::to_string(value.type) + "\t" + ToHex(value.data));
    }
  }
  return WriteLines(path, lines);
}

// ---- Palm Desktop users ----

std::vector<std::string> ListStoredPalmUsers(const std::string& store) {
  std::vector<std::string> users;
  for (auto& line : ReadLines(JoinPath(PalmFolder(store), "users.txt"))) {
    if (!line.empty()) users.push_back(line);
  }
  return users;
}

bool AddStoredPalmUser(const std::string& store, const std::string& user, std::string& error) {
  // The name becomes both a folder name and a line in users.txt, so it has to be fit for both
  // uses.
  if (!IsSafePathPart(user) || user.find_first_of("\r\n") != std::string::npos) {
    error = "a Palm user name cannot hold '/', a line break or NUL, nor be \".\" or \"..\"";
    return false;
  }
  auto users = ListStoredPalmUsers(store);
  if (std::find(users.begin(), users.end(), user) != users.end()) {
    error = "the Palm user " + user + " exists already";
    return false;
  }
  users.push_back(user);
  // The queue folder is made before the user is listed, so a listed user has somewhere to receive
  // files. This also creates the palm folder that users.txt goes into.
  if (!MakeFolders(JoinPath(JoinPath(PalmFolder(store), "queue"), user)) ||
      !WriteLines(JoinPath(PalmFolder(store), "users.txt"), users)) {
    error = "cannot write " + PalmFolder(store);
    return false;
  }
  return true;
}

bool RemoveStoredPalmUser(const std::string& store, const std::string& user, std::string& error) {
  auto users = ListStoredPalmUsers(store);
  const auto it = std::find(users.begin(), users.end(), user);
  if (it == users.end()) {
    error = "no Palm user " + user;
    return false;
  }
  users.erase(it);
  // The list is a text file and may hold a name that is no valid path part. Such a user is still
  // taken off the list, but no folder is deleted for it.
  if (IsSafePathPart(user)) {
    std::error_code ec;
    fs::remove_all(JoinPath(JoinPath(PalmFolder(store), "queue"), user), ec);
  }
  return WriteLines(JoinPath(PalmFolder(store), "users.txt"), users);
}

// The user must be listed in exactly this spelling. The path is returned without checking that the
// folder is there.
std::optional<std::string> StoredPalmQueue(const std::string& store, const std::string& user) {
  if (!IsSafePathPart(user)) return std::nullopt;
  const auto users = ListStoredPalmUsers(store);
  if (std::find(users.begin(), users.end(), user) == users.end()) return std::nullopt;
  return JoinPath(JoinPath(PalmFolder(store), "queue"), user);
}

}  // namespace tavrin
