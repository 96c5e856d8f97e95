// tavrin-devices: adds, lists and removes the simulated devices and Palm
// users of the device store, and lists what each has received, so that every
// Send of the program can be tried without devices.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "standins/devicestore/DeviceStore.h"
#include "standins/devicestore/PhoneBackup.h"

#ifndef TAVRIN_VERSION
// This fallback keeps the file compiling when the build passes no version of its own.
#define TAVRIN_VERSION "0"
#endif

using namespace tavrin;

namespace {

constexpr const char* kProgram = "tavrin-devices";
using Arguments = std::vector<std::string>;

// The help text states defaults that are set in AddPhone, and AddPhone looks the options up by
// these names, so a change here needs the same change there.
const CommandDef kAddPhone = {
    "add-phone",
    {"NAME [--serial S] [--connection N] [--phone-root C:] [--phone-total SIZE] [--card-root E:] [--card-total SIZE] "
     "[--no-card]"},
    "adds a Nokia phone and prints its id (phone1, phone2, ...)",
    "SIZE is a number of bytes, or with K or M for kilobytes or megabytes. A phone has 64M of phone memory and a "
    "512M memory card unless told otherwise.",
    {
        {"serial", 0, "S", "the serial number (empty: the phone is known by its connection)"},
        {"connection", 0, "N", "the connection identifier (default: the next free number)"},
        {"phone-root", 0, "ROOT", "the phone memory's root folder name (default C:)"},
        {"phone-total", 0, "SIZE", "the phone memory's size (default 64M)"},
        {"card-root", 0, "ROOT", "the memory card's root folder name (default E:)"},
        {"card-total", 0, "SIZE", "the memory card's size (default 512M)"},
        {"no-card", 0, nullptr, "the phone has no memory card"},
    },
    1,
    1,
};
const CommandDef kAddWinMobile = {
    "add-winmobile", {"NAME [--disconnected]"}, "adds a Windows Mobile device and prints its id (device1, ...)", "",
    {{"disconnected", 0, nullptr, "the device is not connected"}}, 1, 1};
const CommandDef kAddPalmUser = {"add-palm-user", {"NAME"}, "adds a Palm Desktop user", "", {}, 1, 1};
const CommandDef kRemove = {
    "remove", {"ID"}, "removes a phone (phone1) or a Windows Mobile device (device1)", "", {}, 1, 1};
const CommandDef kRemovePalmUser = {"remove-palm-user", {"NAME"}, "removes a Palm Desktop user", "", {}, 1, 1};
const CommandDef kConnectivity = {
    "connectivity", {"on|off"}, "whether the phone connectivity software starts", "", {}, 1, 1};
const CommandDef kList = {"list", {""}, "lists the devices and users", "", {}, 0, 0};
// The operand may be left out. RunDeviceCommand then hands Received an empty string, which selects
// everything.
const CommandDef kReceived = {
    "received",
    {"[ID|USER]"},
    "lists the files the phones, devices and Palm users have received",
    "With an ID or a user name only that phone, device or user is listed.",
    {},
    0,
    1,
};
const CommandDef kBackup = {
    "backup",
    {"ID [--working-folder FOLDER]"},
    "copies every database of a phone into FOLDER/Backup",
    "The newest copy is copy 1; at most 4 copies of a database are kept.",
    {{"working-folder", 0, "FOLDER", "the working folder whose Backup folder receives the copies (default: the "
                                     "current folder)"}},
    1,
    1,
};

// The definition is built on the first call and lives until the program ends, so the command
// pointers taken from it stay valid. A command added to this list also needs a branch in
// RunDeviceCommand, which otherwise falls through to its end and reports a failure.
const ProgramDef& Program() {
  static const ProgramDef kProgramDef = {
      kProgram,
      TAVRIN_VERSION,
      "The simulated devices and Palm users that the program's Send and Restore act on.",
      {{"store", 0, "FOLDER", "the device store (default $TAVRIN_DEVICE_STORE, else $XDG_DATA_HOME/tavrin/devices)"}},
      {&kAddPhone, &kAddWinMobile, &kAddPalmUser, &kRemove, &kRemovePalmUser, &kConnectivity, &kList, &kReceived,
       &kBackup},
      "Exit status: 0 done, 1 failed, 2 wrong command line.",
  };
  return kProgramDef;
}

// Takes digits with at most one unit letter after them: "64M" gives 64 * 1048576 = 67108864, while
// "64MB" and "M" are refused. size is written only on success, so a caller's default survives a
// refused text.
bool ParseSize(const std::string& text, uint64_t& size) {
  // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge number,
  // so the first character has to be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise be taken for one of this call.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0) return false;
  // end stands at the first character after the digits, so this is the whole rest of the text:
  // empty for "512", "K" for "512K".
  const std::string unit = end;
  uint64_t factor = 0;
  if (unit.empty()) factor = 1;
  else if (unit == "K" || unit == "k") factor = 1024ULL;
  else if (unit == "M" || unit == "m") factor = 1048576ULL;
  else return false;
  // Dividing the limit avoids the overflow that multiplying first would cause. With K the largest
  // number accepted is 18014398509481983. factor cannot be 0 here, because an unknown unit has
  // already returned.
  if (value > UINT64_MAX / factor) return false;
  size = value * factor;
  return true;
}

// Works like ParseSize but allows no unit and stops at 32 bits: 4294967295 is accepted, 4294967296
// and "12a" are not. number keeps its old value on failure.
bool ParseNumber(const std::string& text, uint32_t& number) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value > UINT32_MAX) return false;
  number = static_cast<uint32_t>(value);
  return true;
}

// Each file with the prefix, in the device's own form when backslashes is set.
std::string ListFiles(const std::string& prefix, const std::string& folder, bool backslashes) {
  std::string text;
  for (std::string file : StoreListFiles(folder)) {
    if (backslashes) std::replace(file.begin(), file.end(), '/', '\\');
    text += "  " + prefix + file + "\n";
  }
  return text;
}

// Returns the exit status as well as printing, so that callers can end with it in one statement.
// An empty error still gives the user a message.
int Failed(CommandIo& io, const std::string& error) {
  io.Error(error.empty() ? "the device store could not be changed" : error);
  return kExitFailure;
}

// Starts from the default memories, lets the options replace single values, and calls the store
// only once every option has been read, so a wrong option adds no phone. The id is not set here;
// it is printed after AddStoredPhone has run.
int AddPhone(const std::string& store, const ParsedArguments& parsed, CommandIo& io) {
  StoredPhone phone;
  phone.name = parsed.Positional()[0];
  // The values are, in order, whether the memory is present, its root and its size in bytes. They
  // must be set before the options below, which fall back to them.
  phone.phone = {true, "C:", 64ULL * 1048576ULL};
  phone.card = {!parsed.Has("--no-card"), "E:", 512ULL * 1048576ULL};
  phone.serial = parsed.Value("--serial").value_or("");
  phone.phone.root = parsed.Value("--phone-root").value_or(phone.phone.root);
  phone.card.root = parsed.Value("--card-root").value_or(phone.card.root);
  // Without the option phone.connection keeps its initial value. ParseNumber writes straight into
  // the phone, and a refused text ends the command before the phone is stored.
  if (const auto connection = parsed.Value("--connection"); connection && !ParseNumber(*connection, phone.connection)) {
    return UsageError(kAddPhone, "option '--connection' takes a number, not '" + *connection + "'", io);
  }
  // Each option is paired with a pointer to the memory it changes, so one body serves both. A
  // missing option leaves the default size, and --card-total is checked even when --no-card is
  // given.
  for (const auto& [option, memory] : {std::pair<const char*, StoredMemory*>{"--phone-total", &phone.phone},
                                       std::pair<const char*, StoredMemory*>{"--card-total", &phone.card}}) {
    const auto value = parsed.Value(option);
    if (value && !ParseSize(*value, memory->total)) {
      return UsageError(kAddPhone,
                        std::string("option '") + option + "' takes a size (bytes, or a number with K or M), not '" +
                            *value + "'",
                        io);
    }
  }
  std::string error;
  if (!AddStoredPhone(store, phone, error)) return Failed(io, error);
  io.Out(phone.id + "\n");
  return 0;
}

// The free space is a parameter because a StoredMemory holds only the total; List gets the rest
// from StoredMemoryFree.
std::string MemoryLine(const char* label, const StoredMemory& memory, uint64_t free) {
  return std::string("    ") + label + " " + memory.root + " " + std::to_string(free) + " of " +
         std::to_string(memory.total) + " bytes free\n";
}

int List(const std::string& store, CommandIo& io) {
  std::string text = std::string("Nokia phones (connectivity software ") +
                     (IsConnectivityAvailable(store) ? "on" : "off") + "):\n";
  for (const auto& phone : ListStoredPhones(store)) {
    text += "  " + phone.id + " \"" + phone.name + "\" serial \"" + phone.serial + "\" connection " +
            std::to_string(phone.connection) + "\n";
    // "DEV" names the phone memory and "MMC" the card in calls to the store. Each must stay with
    // its own StoredMemory, or the line would pair one memory's total with the other's free space.
    if (phone.phone.present) text += MemoryLine("phone memory", phone.phone, StoredMemoryFree(store, phone, "DEV"));
    if (phone.card.present) text += MemoryLine("memory card", phone.card, StoredMemoryFree(store, phone, "MMC"));
  }
  text += "Windows Mobile devices:\n";
  for (const auto& device : ListStoredWinMobiles(store)) {
    text += "  " + device.id + " \"" + device.name + "\"" + (device.connected ? "" : " (not connected)") + "\n";
  }
  text += "Palm Desktop users:\n";
  for (const auto& user : ListStoredPalmUsers(store)) text += "  " + user + "\n";
  io.Out(text);
  return 0;
}

// Works on phones only. The copies go to the current folder unless a working folder is given.
int Backup(const std::string& store, const ParsedArguments& parsed, CommandIo& io) {
  const std::string workingFolder = parsed.Value("--working-folder").value_or(CurrentDirectory());
  const std::string& id = parsed.Positional()[0];
  const std::optional<StoredPhone> phone = FindStoredPhone(store, id);
  if (!phone) return Failed(io, "no phone " + id);
  std::vector<PhoneBackupCopy> copies;
  std::string error;
  const bool ok = BackUpPhone(store, *phone, workingFolder, copies, error);
  // Printed before the result is looked at, because copies finished before a failure stay on disk
  // and the user should see them.
  for (const PhoneBackupCopy& copy : copies) io.Out(copy.backupPath + "\n");
  return ok ? 0 : Failed(io, error);
}

// An empty only lists everything; otherwise it must equal a phone id, a device id or a user name
// exactly. The loops do not stop at a match, so a Palm user named phone1 would be listed along
// with the phone of that id.
int Received(const std::string& store, const std::string& only, CommandIo& io) {
  std::string text;
  for (const auto& phone : ListStoredPhones(store)) {
    if (!only.empty() && only != phone.id) continue;
    text += phone.id + " \"" + phone.name + "\":\n";
    // The escaped prefix is two backslashes, the root and one more, as in \\C:\, the same form the
    // file transfer program takes for its /D: folder.
    if (phone.phone.present) text += ListFiles("\\\\" + phone.phone.root + "\\", StoredMemoryFolder(store, phone, "DEV"), true);
    if (phone.card.present) text += ListFiles("\\\\" + phone.card.root + "\\", StoredMemoryFolder(store, phone, "MMC"), true);
  }
  for (const auto& device : ListStoredWinMobiles(store)) {
    if (!only.empty() && only != device.id) continue;
    text += device.id + " \"" + device.name + "\":\n";
    text += ListFiles("\\", WinMobileFileSystem(store, device), true);
  }
  for (const auto& user : ListStoredPalmUsers(store)) {
    if (!only.empty() && only != user) continue;
    text += "Palm user " + user + ", to install at the next HotSync:\n";
    // Queued files are waiting on the PC and have no device path yet, so they get no prefix and
    // keep their slashes. A user for whom the store gives no queue shows just the heading.
    if (auto queue = StoredPalmQueue(store, user)) text += ListFiles("", *queue, false);
  }
  io.Out(text);
  return 0;
}

// Parses the command's own arguments, then picks the work by the command's name. The names
// compared here must match those in the CommandDefs above.
int RunDeviceCommand(const CommandDef& command, const std::string& store, const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  // A value means the command is already finished and is its exit status; only without one may
  // parsed be used.
  if (const auto done = ParseOrReport(arguments, command, parsed, io)) return *done;
  const std::string name = command.name;
  const std::string operand = parsed.Positional().empty() ? std::string() : parsed.Positional()[0];
  std::string error;
  if (name == "add-phone") return AddPhone(store, parsed, io);
  if (name == "list") return List(store, io);
  if (name == "received") return Received(store, operand, io);
  if (name == "backup") return Backup(store, parsed, io);
  if (name == "connectivity") {
    // Only these two lower-case words pass. Without this test any other word would count as off in
    // the next line.
    if (operand != "on" && operand != "off") return UsageError(command, "say on or off, not '" + operand + "'", io);
    return SetConnectivityAvailable(store, operand == "on") ? 0 : Failed(io, "the device store cannot be written");
  }
  if (name == "add-winmobile") {
    StoredWinMobile device;
    device.name = operand;
    device.connected = !parsed.Has("--disconnected");
    if (!AddStoredWinMobile(store, device, error)) return Failed(io, error);
    io.Out(device.id + "\n");
    return 0;
  }
  // The remaining commands need just the operand and an error text, so they share one ending. ok
  // starts as false so that a name without a branch does not report success.
  bool ok = false;
  if (name == "add-palm-user") ok = AddStoredPalmUser(store, operand, error);
  else if (name == "remove-palm-user") ok = RemoveStoredPalmUser(store, operand, error);
  else if (name == "remove") ok = RemoveStoredDevice(store, operand, error);
  return ok ? 0 : Failed(io, error);
}

}  // namespace

// Splits the command line into program options, the command and that command's arguments, settles
// the store folder, and runs the command. argv[0] is left out.
int main(int argc, char** argv) {
  CommandIo io(kProgram, true);
  const ProgramCall call = ParseProgramCall(Program(), Arguments(argv + 1, argv + argc), io);
  // This has to come before call.command is dereferenced below, since a call that already has an
  // exit status need not name a command.
  if (call.exitCode) return *call.exitCode;
  std::string store = call.options.Value("--store").value_or("");
  if (store.empty()) store = DeviceStoreFolder();
  return RunDeviceCommand(*call.command, store, call.arguments, io);
}
