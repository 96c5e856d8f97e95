#include "uninstaller/Uninstaller.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"
#include "platform/SafeFolders.h"
#include "platform/UserFolders.h"

namespace tavrin {
namespace {

constexpr const char* kKeyParent = "Software\\Microsoft";
constexpr const char* kKeyName = "MobileTavrinLink";
constexpr const char* kStartMenuFolder = "MobileTavrin";
constexpr const char* kDriverLibrary = "libtavrinodbc.so";

const std::vector<std::string> kStartMenuLinks = {"MobileTavrin.lnk", "User Guide.lnk", "UnInstall MobileTavrin.lnk",
                                                  "Tavrin.sis.lnk", "Readme.txt.lnk"};
const std::vector<std::string> kDesktopLinks = {"MobileTavrin.lnk", "MobileTavrin_UserGuide.lnk"};
const std::vector<std::string> kDriverNames = {"Microsoft Access Driver (*.mdb)", "Microsoft Excel Driver (*.xls)",
                                               "Microsoft dBase Driver (*.dbf)",
                                               "Microsoft Text Driver (*.txt; *.csv)", "Tavrin Desktop Files"};

// Missing files and folders, and folders that are not empty, are passed over:
// nothing is removed recursively.
void DeleteFile(const std::string& path) { ::unlink(path.c_str()); }
void RemoveFolder(const std::string& path) { ::rmdir(path.c_str()); }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

const std::vector<std::string>& UninstalledFiles() {
  static const std::vector<std::string> files = [] {
    const char* names[] = {"UserGuide.chm", "MobileTavrin.exe", "Tavrin.exe", "Resources.rs",
                           "Uninstall_MobTavrin.exe", "Tavrin.sis", "pdbhelper.exe", "TavrinDLL.dll", "Readme.txt",
                           // What this build installs beside them: the ODBC driver, the command-line tool, the
                           // post-install script, the device stand-ins and their tool, the spreadsheet plugin.
                           kDriverLibrary, "tavrin-cli.exe", "build.bat", "ConnAPI.dll", "rapi.dll", "InstAide.dll",
                           "tavrin-devices.exe", "libtavrin_office_uno.so"};
    std::vector<std::string> mapped;
    for (const char* name : names) mapped.push_back(PlatformFileName(name));
    return mapped;
  }();
  return files;
}

namespace {

// The user's driver list, where the post-install script registers the driver
// with odbcinst (ODBCSYSINI=$HOME, ODBCINSTINI=.odbcinst.ini).
std::string UserDriverList() { return JoinPath(HomeFolder(), ".odbcinst.ini"); }

// The Driver line of each section of the user's driver list.
std::vector<std::pair<std::string, std::string>> RegisteredDrivers() {
  std::vector<std::pair<std::string, std::string>> drivers;
  std::ifstream in(UserDriverList(), std::ios::binary);
  std::string section;
  for (std::string line; std::getline(in, line);) {
    const std::string trimmed = Trimmed(line);
    if (trimmed.size() > 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      section = trimmed.substr(1, trimmed.size() - 2);
      continue;
    }
    const size_t equals = trimmed.find('=');
    if (!section.empty() && equals != std::string::npos && Trimmed(trimmed.substr(0, equals)) == "Driver") {
      drivers.emplace_back(section, Trimmed(trimmed.substr(equals + 1)));
    }
  }
  return drivers;
}

bool RegisteredAs(const std::string& name, const std::string& library) {
  for (const auto& [section, driver] : RegisteredDrivers()) {
    if (section == name && driver == library) return true;
  }
  return false;
}

// One `odbcinst -u -d -n NAME` on the user's list: it lowers the usage count
// and removes the section when the count reaches zero, as Debian's driver
// packages undo their registration. False when the tool could not be run.
bool RunOdbcinstRemove(const std::string& name) {
  StartRequest request{"env",
                       {"ODBCSYSINI=" + HomeFolder(), "ODBCINSTINI=.odbcinst.ini", "odbcinst", "-u", "-d", "-n", name},
                       {}};
  std::string error;
  pid_t pid = 0;
  if (!StartProgram(request, error, &pid)) return false;
  const std::optional<int> code = WaitForProgram(pid, 10000);
  return code && *code == 0;
}

// Without the tool, the section is cut out of the file by hand, as the
// post-install script appends it by hand in that case.
void RemoveSectionsByHand(const std::vector<std::string>& names) {
  std::ifstream in(UserDriverList(), std::ios::binary);
  if (!in) return;
  std::string kept, section;
  bool dropping = false, changed = false;
  for (std::string line; std::getline(in, line);) {
    const std::string trimmed = Trimmed(line);
    if (trimmed.size() > 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      section = trimmed.substr(1, trimmed.size() - 2);
      dropping = std::find(names.begin(), names.end(), section) != names.end();
    }
    if (dropping) {
      changed = true;
      continue;
    }
    kept += line + "\n";
  }
  std::string error;
  if (changed) WriteFileAtomically(UserDriverList(), kept, 0644, error);
}

bool HoldsOnlyBlanks(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (char ch; in.get(ch);) {
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
  }
  return true;
}

}  // namespace

void UnregisterOdbcDriver(const std::string& F) {
  const std::string library = JoinPath(F, kDriverLibrary);
  std::vector<std::string> ours;
  for (const auto& name : kDriverNames) {
    if (RegisteredAs(name, library)) ours.push_back(name);
  }
  if (ours.empty()) return;
  std::vector<std::string> leftOver;
  for (const auto& name : ours) {
    // Each install raised the usage count by one; remove until it is gone
    // (bounded: a count is never this high from our script).
    for (int attempt = 0; attempt < 64 && RegisteredAs(name, library); ++attempt) {
      if (!RunOdbcinstRemove(name)) break;
    }
    if (RegisteredAs(name, library)) leftOver.push_back(name);
  }
  if (!leftOver.empty()) RemoveSectionsByHand(leftOver);
  // The list existed only for our driver when nothing else is left in it.
  if (HoldsOnlyBlanks(UserDriverList())) DeleteFile(UserDriverList());
}

void RemoveAutomationRegistration(const std::string& F) {
  // The program registers itself on the session bus with a service file that
  // names the program it started from. Only a file that names the program in
  // F is ours to remove; another installation's stays.
  const std::string path = JoinPath(DataHomeFolder(), "dbus-1/services/org.tavrin.Application.service");
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // Either program of the installation (MobileTavrin or Tavrin) may have
  // written it; Exec holds its path quoted and escaped.
  std::string quoted;
  for (char ch : JoinPath(F, "")) {
    if (ch == '\\' || ch == '"') quoted += '\\';
    quoted += ch;
  }
  const std::string exec = "\nExec=\"" + quoted;
  const std::string& content = text.str();
  const size_t at = content.find(exec);
  // Only a program directly in F, not in a folder below it.
  if (at != std::string::npos && content.find('/', at + exec.size()) > content.find('"', at + exec.size())) {
    DeleteFile(path);
  }
}

int RunUninstaller() {
  if (!AskYesNo("This action will UnInstall Mobile Tavrin from your desktop machine.\n\nDo you want to continue?",
                "Mobile Tavrin Uninstaller")) {
    return 0;
  }
  CRegistry registry;
  const std::string key = std::string(kKeyParent) + "\\" + kKeyName;
  const auto F = registry.ReadString(key, "AppPath");
  // A folder that is not a plain absolute path would let the fixed names
  // reach outside it; such a record is no installation of ours.
  if (!F || !IsSafeAbsoluteFolder(*F)) {
    ShowError("Could not found Mobile Tavrin on your machine!", "Mobile Tavrin UnInstaller");
    return 0;
  }

  for (const auto& name : UninstalledFiles()) DeleteFile(JoinPath(*F, name));
  const std::string pcSuite = JoinPath(*F, "PCSuite");
  DeleteFile(JoinPath(pcSuite, PlatformFileName("File Transfer.exe")));
  RemoveFolder(pcSuite);
  RemoveFolder(JoinPath(*F, "images"));

  const std::string startMenu = JoinPath(StartMenuProgramsFolder(), kStartMenuFolder);
  for (const auto& link : kStartMenuLinks) DeleteFile(JoinPath(startMenu, PlatformFileName(link)));
  for (const auto& link : kDesktopLinks) DeleteFile(JoinPath(DesktopFolder(), PlatformFileName(link)));
  RemoveFolder(startMenu);

  UnregisterOdbcDriver(*F);
  RemoveAutomationRegistration(*F);
  registry.DeleteKey(key);

  ShowInformation("Mobile Tavrin UnInstalled.", "Mobile Tavrin");
  return 0;
}

}  // namespace tavrin
