/*
 * Chooses the ODBC driver for a desktop file by trying a fixed order of candidates. The file type
 * gives a driver name, the name is looked up in the ODBC installer's settings, and the library in
 * the program's folder is tried only when that lookup gives nothing usable. The result goes into
 * choice, or the reason for the failure into errorText.
 */
#include "desktop/db/DesktopDriver.h"

#include <odbcinst.h>
#include <sys/stat.h>

#include "desktop/db/OdbcConnection.h"
#include "platform/Paths.h"

namespace tavrin {
namespace {

std::string FileKindName(uint8_t fileType) {
  switch (fileType) {
    case 1: return "Access";
    case 2: return "Excel";
    case 3: return "dBase";
    case 4:
    case 5: return "Text";
    default: return std::string();
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a library counts as long as its target exists.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The library registered for a driver name; empty when the name is not
// registered.
std::string RegisteredLibrary(const std::string& name) {
  char library[1024] = {};
  // The empty default is what makes an unregistered name come back as an empty string.
  SQLGetPrivateProfileString(name.c_str(), "Driver", "", library, sizeof library, "ODBCINST.INI");
  return library;
}

}  // namespace

bool FindDesktopDriver(uint8_t fileType, const std::string& libraryFolder, DesktopDriverChoice& choice,
                       std::string& errorText) {
  // Clearing choice first keeps a fileKind from an earlier search from staying beside a registered
  // driver name.
  choice = DesktopDriverChoice{};
  const std::string name = DriverNameForFileType(fileType);
  if (name.empty()) {
    errorText = "This kind of file cannot be opened through ODBC.";
    return false;
  }
  const std::string registered = RegisteredLibrary(name);
  // A bare library name is found by the loader; a path must still be there
  // (a registration may outlive the folder it points into).
  if (!registered.empty() && (registered.front() != '/' || IsRegularFile(registered))) {
    choice.driver = name;
    return true;
  }
  const std::string own = JoinPath(libraryFolder, kDesktopDriverLibrary);
  // The registration has failed by now, either because there is none or because its path is gone.
  // An empty folder is refused, so the library is not accepted without a known place.
  if (!libraryFolder.empty() && IsRegularFile(own)) {
    choice.driver = own;
    choice.fileKind = FileKindName(fileType);
    return true;
  }
  // The text tells a name that was never registered from one whose library has vanished, since
  // registered is empty only in the first case.
  errorText = "The desktop-file ODBC driver cannot be found: no driver is registered as \"" + name + "\"" +
              (registered.empty() ? std::string() : " (its registration names " + registered + ", which is gone)") +
              ", and " + std::string(kDesktopDriverLibrary) + " is not beside the program in " + libraryFolder +
              ".\nKeep " + kDesktopDriverLibrary +
              " beside the program, or register it with scripts/register-odbc-driver.sh /path/to/" +
              kDesktopDriverLibrary + " (as root).";
  return false;
}

}  // namespace tavrin
