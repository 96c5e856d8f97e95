/*
 * Locates the office plugin library, loads it, and keeps it only when its version export answers
 * with the number this program was built for. On failure the reason is left in error, and a
 * library of another version is unloaded again.
 */
#include "desktop/db/workbook/OfficePlugin.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace tavrin {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}


}  // namespace

bool COfficePlugin::Load(const std::string& location, std::string& error) {
  std::string path;
  if (!location.empty()) {
    path = IsFolder(location) ? JoinPath(location, kOfficePluginName) : location;
  } else {
    const std::string besideProgram = JoinPath(ProgramFolder(), kOfficePluginName);
    path = IsFile(besideProgram) ? besideProgram : kOfficePluginName;
  }
  // A path with a slash names one exact file; the bare name, left when no plugin lies beside the
  // program, is loaded with the current directory as a further place to look.
  const bool loaded = path.find('/') != std::string::npos ? library_.Load(path)
                                                          : library_.Load(path, CurrentDirectory());
  if (!loaded) {
    error = library_.Error();
    return false;
  }
  const auto version = Get<TavrinOfficeAbiVersionFn>("TavrinOfficeAbiVersion");
  if (version == nullptr || version() != kTavrinOfficeAbiVersion) {
    error = path + " is not an office plugin of this program";
    library_.Free();
    return false;
  }
  return true;
}

}  // namespace tavrin
