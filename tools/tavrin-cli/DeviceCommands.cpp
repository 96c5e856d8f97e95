// send and devices: the device layer of the program without its window. The
// handheld of the edition is reached through the same stand-in software the
// program loads from its working folder (the folder of tavrin-cli).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "container/PdbFile.h"
#include "desktop/device/DeviceList.h"
#include "desktop/device/DeviceSend.h"
#include "desktop/device/PalmInstall.h"
#include "desktop/device/RemoteApi.h"
#include "desktop/handheld/DatabaseName.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/DeviceCommands.h"
#include "tools/tavrin-cli/ErrorStreamPrompt.h"
#include "tools/tavrin-cli/ExportShared.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

const CommandDef kSendCommand = {
    "send",
    {"FILE.pdb [--edition 0-4] [--device PHONE] [--memory phone|card] [--folder FOLDER] [--user USER]"},
    "hands a handheld database to the edition's device, as Send does",
    "The file goes byte for byte to the handheld of the edition (default: the edition library beside tavrin-cli), "
    "under its database name: 0 Windows Mobile (copied into the device folder), 1 Palm (queued for the Palm user's "
    "next HotSync), 2 Nokia S60 (handed to the phone suite's transfer program, which is waited for), 4 BlackBerry "
    "(staged in the Install folder). The file-only edition sends nowhere. Every refusal and device error is "
    "reported with the program's message and a non-zero exit status; nothing is left staged.",
    {
        {"edition", 'e', "N", "the edition whose handheld receives the file"},
        {"device", 'd', "PHONE", "the phone, by serial number or name (needed when more than one is connected)"},
        {"memory", 'm', "MEMORY", "the phone's memory: phone (default) or card"},
        {"folder", 'f', "FOLDER", "the Windows Mobile folder, as \\IPSM\\My Documents (default: the one the device "
                                  "stores)"},
        {"user", 'u', "USER", "the Palm user (needed when there is more than one)"},
    },
    1,
    1,
};

// The field layout described here is what RunDevices prints and what scripts read, so the two must
// be changed together.
const CommandDef kDevicesCommand = {
    "devices",
    {"[--edition 0-4]"},
    "lists the handhelds of the edition that are connected, one per line",
    "Fields are separated by tabs; control characters in device texts are written as \\xNN escapes.\n"
    "phone<TAB>KEY<TAB>NAME<TAB>PHONE-ROOT<TAB>PHONE-FREE<TAB>PHONE-TOTAL<TAB>CARD-ROOT<TAB>CARD-FREE<TAB>CARD-TOTAL "
    "for each Nokia phone (KEY is the serial number, or the connection number when the phone has none; sizes in "
    "megabytes; the card fields are empty without a card); winmobile<TAB>FOLDER for the connected Windows Mobile "
    "device and its device folder; palm-user<TAB>NAME for each Palm user.",
    {{"edition", 'e', "N", "the edition whose handhelds are listed"}},
    0,
    0,
};

namespace {

// A device text on a script-readable line: tabs, line breaks and other
// control characters (and the backslash that starts an escape) escaped.
std::string Field(const std::string& text) {
  std::string field;
  for (const char c : text) {
    // Compared as unsigned because a signed char from 0x80 up would be negative, fall below 0x20
    // and have the bytes of UTF-8 text escaped. A tab becomes \x09, four characters that fit the
    // buffer with their terminator.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      field += escape;
    } else {
      field += c;
    }
  }
  return field;
}

// Always three decimals, so 12.5 is written as 12.500.
std::string Megabytes(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return text;
}

// The friendly name of a record: its display name without the serial.
std::string FriendlyName(const DeviceRecord& record) {
  // The serial is cut only when it really ends the display name, together with the one character
  // before it. "Phone 123" with serial "123" has 9 characters, and 9 - 3 - 1 leaves "Phone". The
  // display name must be longer than the serial, or that subtraction would go below zero.
  const std::string& display = record.displayName;
  if (!record.serialNumber.empty() && display.size() > record.serialNumber.size() &&
      display.compare(display.size() - record.serialNumber.size(), std::string::npos, record.serialNumber) == 0) {
    return display.substr(0, display.size() - record.serialNumber.size() - 1);
  }
  return display;
}

// Both the devices listing and ChoosePhone use this key, so a key printed by one is accepted by
// the other.
std::string PhoneKey(const DeviceRecord& record) {
  return record.serialNumber.empty() ? record.deviceIdText : record.serialNumber;
}

// The phones of the connectivity API, after start-up as the program does it.
class CPhones {
 public:
  // Starting the layer and reading the list happen here, so an existing CPhones already has its
  // devices. A prompt guard should be in place first, since start-up may show messages.
  CPhones() : connection_(state_) {
    StartDeviceLayer(state_, connection_);
    RefreshDeviceList(state_, connection_);
  }
  // Runs before the members are destroyed, so the layer is stopped while state and connection both
  // still exist.
  ~CPhones() { StopDeviceLayer(state_, connection_); }
  CPhones(const CPhones&) = delete;
  CPhones& operator=(const CPhones&) = delete;

  CDeviceState& State() { return state_; }
  CDeviceConnection& Connection() { return connection_; }

 private:
  // Must stay declared before connection_, which is constructed from it; members are built in the
  // order of their declaration.
  CDeviceState state_;
  CDeviceConnection connection_;
};

// The index of the phone a --device text names (serial, connection number,
// display name or name); -1 with the reason when none or several do.
int32_t ChoosePhone(const CDeviceState& state, const std::optional<std::string>& wanted, std::string& error) {
  const auto& phones = state.deviceList;
  if (phones.empty()) {
    error = "No device connected";
    return -1;
  }
  if (!wanted) {
    // Without --device a phone is taken only when there is no doubt which one is meant.
    if (phones.size() == 1) return 0;
    error = "more than one phone is connected: choose one with --device (tavrin-cli devices lists them)";
    return -1;
  }
  // All matches are gathered instead of stopping at the first, so that two phones sharing a name
  // are refused rather than one being picked by its place in the list.
  std::vector<int32_t> matches;
  for (size_t i = 0; i < phones.size(); ++i) {
    const DeviceRecord& record = phones[i];
    if (*wanted == PhoneKey(record) || *wanted == record.displayName || *wanted == FriendlyName(record)) {
      matches.push_back(static_cast<int32_t>(i));
    }
  }
  if (matches.size() == 1) return matches[0];
  error = matches.empty() ? "no connected phone is called '" + *wanted + "'"
                          : "more than one connected phone is called '" + *wanted + "': choose it by serial number";
  return -1;
}

// A Windows Mobile folder as given: "\" then folder names, none of them
// "." or "..", no '/' and no control character.
bool IsDeviceFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '\\') return false;
  size_t start = 1;
  // Takes the text between backslashes piece by piece. For "\A\B" the pieces start at 1 and 3, and
  // the next start, 5, lies past the size of 4 and ends the loop. Empty pieces are accepted, so
  // "\" alone and a trailing backslash pass.
  while (start <= folder.size()) {
    size_t end = folder.find('\\', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    if (!part.empty() && !IsSafePathPart(part)) return false;
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    start = end + 1;
  }
  return true;
}

// The error_code form reports a failed copy as false instead of throwing, and a file left at the
// target is replaced.
bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace

// An empty result means failure, with the reason in error. A successful name is therefore never
// empty, it is UTF-8, and it has passed CheckDatabaseName.
std::string DatabaseNameOfFile(const std::string& path, std::string& error) {
  CPdbFile file;
  PdbOpenOptions options;
  // Only the database name is wanted, so the field table need not be loaded.
  options.loadFieldTable = false;
  if (!file.Open(path, options)) {
    error = path + ": cannot be opened as a handheld database";
    return {};
  }
  std::string name = Cp1252ToUtf8(file.GetDatabaseName());
  if (name.empty()) {
    error = path + ": the database has no name";
    return {};
  }
  if (const std::string problem = CheckDatabaseName(name); !problem.empty()) {
    error = path + ": " + problem;
    return {};
  }
  return name;
}

// An empty result means the choice is acceptable. It looks only at the form of the options;
// whether the phone, card or user exists is found out in SendFile.
std::string CheckSendChoice(const SendChoice& choice) {
  CAppContext context;
  // The context is thrown away: MakeContext is called just to learn whether the edition is valid.
  // An edition not given is left to the default.
  if (choice.edition && !MakeContext(choice.edition, ".", context)) return "the edition is a number from 0 to 4";
  if (choice.memory && *choice.memory != "phone" && *choice.memory != "card") {
    return "the memory is phone or card, not '" + *choice.memory + "'";
  }
  if (choice.folder && !IsDeviceFolder(*choice.folder)) {
    return "the device folder must begin with \\ and hold folder names only, not '" + *choice.folder + "'";
  }
  return {};
}

// Works in a fixed order: check the choice, read the database name, fill the request for the
// edition, send, then clean up. SendForEdition calls back into the lambdas set here, which refer
// to locals of this function, so the request must not outlive it.
int SendFile(const std::string& path, const SendChoice& choice, CommandIo& io) {
  if (const std::string problem = CheckSendChoice(choice); !problem.empty()) {
    io.Error(problem);
    return kExitFailure;
  }
  std::string error;
  std::string name = DatabaseNameOfFile(path, error);
  if (name.empty()) {
    io.Error(error);
    return kExitFailure;
  }
  // The name the program's Send takes: at most 30 characters.
  if (name.size() > 30) name.resize(30);
  const std::string workingFolder = ProgramFolder();
  CAppContext context;
  MakeContext(choice.edition, workingFolder, context);
  CErrorStreamPrompt prompt(io, true);
  // Installed before any device code runs, so that messages from start-up already go to the error
  // stream and are counted.
  CPromptGuard guard(prompt);

  CDeviceSendRequest request;
  request.edition = context.edition;
  request.workingFolder = workingFolder;
  request.databaseName = name;
  request.loadString = context.loadString;
  std::vector<std::string> staged;
  request.generate = [&](const std::string& staging) {
    // Noted before the copy, so that a copy that fails halfway is also found by the clean-up
    // below.
    staged.push_back(staging);
    if (CopyFile(path, staging)) return true;
    io.Error("the file could not be staged at " + staging);
    return false;
  };
  PrepareEditionFolders(context.edition, workingFolder);

  CRemoteApi remoteApi;
  // Filled only for edition 2, so other editions do not start the phone layer. It is declared
  // outside the switch because the request points into its state until the send is over.
  std::optional<CPhones> phones;
  // The target dialog's line for --memory.
  const std::string wanted = choice.memory.value_or("phone") == "card" ? "Memory Card" : "Phone Memory";
  // Stays at -1 unless a transfer program is started, which is how the code after the send knows
  // whether there is anything to wait for.
  pid_t transfer = -1;
  switch (context.edition) {
    case 0:
      remoteApi.Load(workingFolder);
      remoteApi.RapiInit();
      request.remoteApi = &remoteApi;
      request.deviceFolder = choice.folder;
      break;
    case 1: {
      CPalmInstallAide aide(workingFolder);
      const std::vector<std::string> users = aide.ListPalmUsers();
      // A user named with --user must exist exactly as written. Without the option a single user
      // is taken, several are refused, and with none palmUser stays unset and SendForEdition is
      // still called.
      if (choice.user) {
        if (std::find(users.begin(), users.end(), *choice.user) == users.end()) {
          io.Error("there is no Palm user '" + *choice.user + "' (tavrin-cli devices lists them)");
          return kExitFailure;
        }
        request.palmUser = choice.user;
      } else if (users.size() == 1) {
        request.palmUser = users[0];
      } else if (users.size() > 1) {
        io.Error("there is more than one Palm user: choose one with --user (tavrin-cli devices lists them)");
        return kExitFailure;
      }
      break;
    }
    case 2: {
      phones.emplace();
      const int32_t index = ChoosePhone(phones->State(), choice.device, error);
      if (index < 0) {
        // "No device connected" may have been said at start-up already.
        if (!(phones->State().deviceList.empty() && prompt.MessageCount() > 0)) io.Error(error);
        return kExitFailure;
      }
      phones->State().selectedDevice = index;
      request.devices = &phones->State();
      request.connection = phones->Connection();
      // Answers in place of the target dialog. io is held by reference, while wanted is copied
      // into the lambda.
      request.chooseTarget = [&io, wanted](CTransferTargetModel& model) {
        int line = -1;
        for (size_t i = 0; i < model.Lines().size(); ++i) {
          // Only the beginning of a line is compared, so text following the memory's name does not
          // matter. If no line matches, line stays -1 and the send is refused.
          if (model.Lines()[i].rfind(wanted, 0) == 0) line = static_cast<int>(i);
        }
        if (line < 0) {
          io.Error("the phone has no " + std::string(wanted == "Memory Card" ? "memory card" : "phone memory"));
          return false;
        }
        return model.Accept(line);
      };
      // Receives the process id of the started transfer program, which is waited for below.
      request.startedProgram = &transfer;
      break;
    }
    case 4: break;
    // Edition 3 ends up here. Like the other returns inside the switch, it comes before
    // SendForEdition, so no file has been staged and none needs removing.
    default:
      io.Error("the file-only edition sends nowhere: use the file itself");
      return kExitFailure;
  }
  bool sent = SendForEdition(request);
  if (transfer > 0) {
    // The phone suite's transfer program reads the staged file: it is waited
    // for, and the file removed after.
    int status = 0;
    // A signal can interrupt the wait before the child has ended; EINTR means wait again, not
    // failure.
    while (waitpid(transfer, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status of its own and is reported as -1. Either way
    // the send counts as failed, even though SendForEdition may have returned true.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      io.Error("the phone suite's transfer program failed (exit status " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
      sent = false;
    }
  }
  // Done whether or not the send worked, but only after the wait above: removing the file earlier
  // could take it from the program still reading it.
  if (context.edition == 2) {
    for (const std::string& file : staged) ::unlink(file.c_str());
  }
  // Undoes the start-up in reverse order, and only if the library was loaded at all.
  if (context.edition == 0 && remoteApi.IsLoaded()) {
    remoteApi.RapiUninit();
    remoteApi.Free();
  }
  // A BlackBerry file stays in the Install folder: that is where it is
  // delivered from. A refused send leaves nothing there either.
  if (!sent && context.edition == 4) {
    for (const std::string& file : staged) ::unlink(file.c_str());
  }
  prompt.ReleaseInformation(sent);
  if (sent && context.edition == 2) io.Out("sent " + name + " to the phone\n");
  // A last resort, so that a failed send for which the prompt showed nothing still leaves a
  // reason.
  if (!sent && prompt.MessageCount() == 0) io.Error("the database was not sent to the handheld");
  return sent ? 0 : kExitFailure;
}

int RunSend(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  // A value here means the call is already dealt with, and it is the exit code to return.
  if (const auto done = ParseOrReport(arguments, kSendCommand, parsed, io)) return *done;
  SendChoice choice;
  choice.edition = parsed.Value("--edition");
  choice.device = parsed.Value("--device");
  choice.memory = parsed.Value("--memory");
  choice.folder = parsed.Value("--folder");
  choice.user = parsed.Value("--user");
  // SendFile makes the same check for its other callers, but there a bad choice is an ordinary
  // failure. Checking first lets this command report it as a wrong command line.
  if (const std::string problem = CheckSendChoice(choice); !problem.empty()) {
    return UsageError(kSendCommand, problem, io);
  }
  return SendFile(parsed.Positional()[0], choice, io);
}

int RunDevices(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kDevicesCommand, parsed, io)) return *done;
  const std::string workingFolder = ProgramFolder();
  CAppContext context;
  if (!MakeContext(parsed.Value("--edition"), workingFolder, context)) {
    return UsageError(kDevicesCommand, "option '--edition' takes a number from 0 to 4", io);
  }
  CErrorStreamPrompt prompt(io);
  CPromptGuard guard(prompt);
  // Lines are collected and written in one go at the end, after the device layer used for the
  // listing has been shut down.
  std::string text;
  switch (context.edition) {
    case 0: {
      CRemoteApi remoteApi;
      std::string folder;
      // When the library cannot be loaded, nothing is listed and the command still ends with 0,
      // just as with no device connected.
      if (remoteApi.Load(workingFolder)) {
        remoteApi.RapiInit();
        if (remoteApi.GetDeviceStoragePath(folder) == 1) text += "winmobile\t" + Field(folder) + "\n";
        remoteApi.RapiUninit();
        remoteApi.Free();
      }
      break;
    }
    case 1:
      for (const std::string& user : CPalmInstallAide(workingFolder).ListPalmUsers()) {
        text += "palm-user\t" + Field(user) + "\n";
      }
      break;
    case 2: {
      CPhones phones;
      for (const DeviceRecord& record : phones.State().deviceList) {
        const DeviceMemoryFigures& m = record.memory;
        // Without a card the three card fields are empty but their tabs remain, so every phone
        // line has nine fields and scripts can count on the positions.
        const bool card = !record.roots.cardRoot.empty();
        text += "phone\t" + Field(PhoneKey(record)) + "\t" + Field(FriendlyName(record)) + "\t" +
                Field(record.roots.phoneRoot) + "\t" + Megabytes(m.phoneFree) + "\t" + Megabytes(m.phoneTotal) + "\t" +
                Field(record.roots.cardRoot) + "\t" + (card ? Megabytes(m.cardFree) : "") + "\t" +
                (card ? Megabytes(m.cardTotal) : "") + "\n";
      }
      break;
    }
    // Editions 3 and 4 have nothing to list: the output is empty and the exit code 0.
    default: break;
  }
  io.Out(text);
  return 0;
}

}  // namespace tavrin::cli
