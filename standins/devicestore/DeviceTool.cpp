// tavrin-devices: adds, lists and removes the simulated devices and Palm
// users of the device store, and lists what each has received, so that every
// Send of the program can be tried without devices.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "standins/devicestore/DeviceStore.h"
#include "standins/devicestore/PhoneBackup.h"

using namespace tavrin;

namespace {

const char* kUsage =
    "usage: tavrin-devices [--store FOLDER] COMMAND ...\n"
    "  add-phone NAME [--serial S] [--connection N] [--phone-root C:] [--phone-total SIZE]\n"
    "                 [--card-root E:] [--card-total SIZE] [--no-card]\n"
    "  add-winmobile NAME [--disconnected]\n"
    "  add-palm-user NAME\n"
    "  remove ID                 a phone (phone1) or a Windows Mobile device (device1)\n"
    "  remove-palm-user NAME\n"
    "  connectivity on|off       whether the phone connectivity software starts\n"
    "  list                      devices and users\n"
    "  received [ID|USER]        files on the phones' memories, the devices' file systems,\n"
    "                            the users' install queues\n"
    "  backup ID [--working-folder FOLDER]\n"
    "                            copies every database of a phone into FOLDER/Backup (the current\n"
    "                            folder by default): the newest is copy 1, at most 4 are kept\n"
    "SIZE is a number of bytes, or with K or M for kilobytes or megabytes.\n"
    "The store is $TAVRIN_DEVICE_STORE, else $XDG_DATA_HOME/tavrin/devices.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool ParseSize(const std::string& text, uint64_t& size) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  std::string unit = end != nullptr ? end : "";
  if (end == text.c_str()) return false;
  if (unit.empty()) size = value;
  else if (unit == "K" || unit == "k") size = value * 1024ULL;
  else if (unit == "M" || unit == "m") size = value * 1048576ULL;
  else return false;
  return true;
}

// Each file with the prefix, in the device's own form when backslashes is set.
void ListFiles(const std::string& prefix, const std::string& folder, bool backslashes) {
  for (std::string file : StoreListFiles(folder)) {
    if (backslashes) std::replace(file.begin(), file.end(), '/', '\\');
    std::printf("  %s%s\n", prefix.c_str(), file.c_str());
  }
}

int AddPhone(const std::string& store, const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  StoredPhone phone;
  phone.name = args[0];
  phone.phone = {true, "C:", 64ULL * 1048576ULL};
  phone.card = {true, "E:", 512ULL * 1048576ULL};
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--no-card") {
      phone.card.present = false;
      continue;
    }
    if (i + 1 >= args.size()) return Usage();
    const std::string& value = args[++i];
    if (option == "--serial") phone.serial = value;
    else if (option == "--connection") phone.connection = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (option == "--phone-root") phone.phone.root = value;
    else if (option == "--card-root") phone.card.root = value;
    else if (option == "--phone-total" && ParseSize(value, phone.phone.total)) continue;
    else if (option == "--card-total" && ParseSize(value, phone.card.total)) continue;
    else return Usage();
  }
  std::string error;
  if (!AddStoredPhone(store, phone, error)) {
    std::fprintf(stderr, "tavrin-devices: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", phone.id.c_str());
  return 0;
}

int List(const std::string& store) {
  std::printf("Nokia phones (connectivity software %s):\n", IsConnectivityAvailable(store) ? "on" : "off");
  for (const auto& phone : ListStoredPhones(store)) {
    std::printf("  %s \"%s\" serial \"%s\" connection %u\n", phone.id.c_str(), phone.name.c_str(), phone.serial.c_str(),
                phone.connection);
    if (phone.phone.present) {
      std::printf("    phone memory %s %llu of %llu bytes free\n", phone.phone.root.c_str(),
                  static_cast<unsigned long long>(StoredMemoryFree(store, phone, "DEV")),
                  static_cast<unsigned long long>(phone.phone.total));
    }
    if (phone.card.present) {
      std::printf("    memory card %s %llu of %llu bytes free\n", phone.card.root.c_str(),
                  static_cast<unsigned long long>(StoredMemoryFree(store, phone, "MMC")),
                  static_cast<unsigned long long>(phone.card.total));
    }
  }
  std::printf("Windows Mobile devices:\n");
  for (const auto& device : ListStoredWinMobiles(store)) {
    std::printf("  %s \"%s\"%s\n", device.id.c_str(), device.name.c_str(), device.connected ? "" : " (not connected)");
  }
  std::printf("Palm Desktop users:\n");
  for (const auto& user : ListStoredPalmUsers(store)) std::printf("  %s\n", user.c_str());
  return 0;
}

int Backup(const std::string& store, const std::vector<std::string>& args) {
  std::string workingFolder = CurrentDirectory();
  if (args.size() == 3 && args[1] == "--working-folder") {
    workingFolder = args[2];
  } else if (args.size() != 1) {
    return Usage();
  }
  const std::optional<StoredPhone> phone = FindStoredPhone(store, args[0]);
  if (!phone) {
    std::fprintf(stderr, "tavrin-devices: no phone %s\n", args[0].c_str());
    return 1;
  }
  std::vector<PhoneBackupCopy> copies;
  std::string error;
  const bool ok = BackUpPhone(store, *phone, workingFolder, copies, error);
  for (const PhoneBackupCopy& copy : copies) std::printf("%s\n", copy.backupPath.c_str());
  if (!ok) std::fprintf(stderr, "tavrin-devices: %s\n", error.c_str());
  return ok ? 0 : 1;
}

int Received(const std::string& store, const std::string& only) {
  for (const auto& phone : ListStoredPhones(store)) {
    if (!only.empty() && only != phone.id) continue;
    std::printf("%s \"%s\":\n", phone.id.c_str(), phone.name.c_str());
    if (phone.phone.present) ListFiles("\\\\" + phone.phone.root + "\\", StoredMemoryFolder(store, phone, "DEV"), true);
    if (phone.card.present) ListFiles("\\\\" + phone.card.root + "\\", StoredMemoryFolder(store, phone, "MMC"), true);
  }
  for (const auto& device : ListStoredWinMobiles(store)) {
    if (!only.empty() && only != device.id) continue;
    std::printf("%s \"%s\":\n", device.id.c_str(), device.name.c_str());
    ListFiles("\\", WinMobileFileSystem(store, device), true);
  }
  for (const auto& user : ListStoredPalmUsers(store)) {
    if (!only.empty() && only != user) continue;
    std::printf("Palm user %s, to install at the next HotSync:\n", user.c_str());
    if (auto queue = StoredPalmQueue(store, user)) ListFiles("", *queue, false);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string store;
  if (args.size() >= 2 && args[0] == "--store") {
    store = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (store.empty()) store = DeviceStoreFolder();
  if (args.empty()) return Usage();
  const std::string command = args[0];
  args.erase(args.begin());
  std::string error;
  if (command == "add-phone") return AddPhone(store, args);
  if (command == "list" && args.empty()) return List(store);
  if (command == "backup" && !args.empty()) return Backup(store, args);
  if (command == "received" && args.size() <= 1) return Received(store, args.empty() ? "" : args[0]);
  if (command == "connectivity" && args.size() == 1 && (args[0] == "on" || args[0] == "off")) {
    return SetConnectivityAvailable(store, args[0] == "on") ? 0 : 1;
  }
  bool ok = false;
  if (command == "add-winmobile" && !args.empty()) {
    StoredWinMobile device;
    device.name = args[0];
    if (args.size() == 2 && args[1] == "--disconnected") device.connected = false;
    else if (args.size() != 1) return Usage();
    ok = AddStoredWinMobile(store, device, error);
    if (ok) std::printf("%s\n", device.id.c_str());
  } else if (command == "add-palm-user" && args.size() == 1) {
    ok = AddStoredPalmUser(store, args[0], error);
  } else if (command == "remove-palm-user" && args.size() == 1) {
    ok = RemoveStoredPalmUser(store, args[0], error);
  } else if (command == "remove" && args.size() == 1) {
    ok = RemoveStoredDevice(store, args[0], error);
  } else {
    return Usage();
  }
  if (!ok) std::fprintf(stderr, "tavrin-devices: %s\n", error.c_str());
  return ok ? 0 : 1;
}
