#include "uninstaller/Uninstaller.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"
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
                                               "Microsoft Text Driver (*.txt; *.csv)"};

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

void UnregisterOdbcDriver(const std::string& F) {
  const std::string path = JoinPath(HomeFolder(), ".odbcinst.ini");
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  // Sections as runs of lines; a section goes when its name is one of ours
  // and its Driver is the library in F.
  std::vector<std::vector<std::string>> sections(1);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') sections.emplace_back();
    sections.back().push_back(line);
  }
  const std::string library = JoinPath(F, kDriverLibrary);
  std::string kept;
  bool changed = false;
  for (const auto& lines : sections) {
    bool ours = false;
    if (!lines.empty() && lines[0].size() > 2 && lines[0][0] == '[') {
      const std::string name = lines[0].substr(1, lines[0].find(']') - 1);
      bool named = false;
      for (const auto& driver : kDriverNames) named = named || name == driver;
      for (const auto& line : lines) {
        const size_t equals = line.find('=');
        if (named && equals != std::string::npos && Trimmed(line.substr(0, equals)) == "Driver" &&
            Trimmed(line.substr(equals + 1)) == library) {
          ours = true;
        }
      }
    }
    if (ours) {
      changed = true;
      continue;
    }
    for (const auto& line : lines) kept += line + "\n";
  }
  std::string error;
  if (changed) WriteFileAtomically(path, kept, 0644, error);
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
  registry.DeleteKey(key);

  ShowInformation("Mobile Tavrin UnInstalled.", "Mobile Tavrin");
  return 0;
}

}  // namespace tavrin
