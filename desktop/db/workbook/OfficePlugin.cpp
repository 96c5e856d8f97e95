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

std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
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
