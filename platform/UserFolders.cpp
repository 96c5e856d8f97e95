/*
 * Finds the user's folders from environment variables, with fixed places under the home folder as
 * the last resort. HomeFolder carries the other lookups: it tries $HOME, then the account's entry
 * in the password database, then "/". Nothing is cached, so each call sees the environment as it
 * is then.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace tavrin {
namespace {

// An unset, empty or relative setting comes back as an empty string, which the callers read as
// "not set".
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// The size test keeps a lone "/" from becoming an empty path.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" (a path either
// absolute or relative to $HOME, with '\' escaping '"', '$' and '\').
std::string DesktopFromUserDirs() {
  std::ifstream in(ConfigHomeFolder() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.rfind(key, 0) != 0) continue;
    std::string value;
    for (size_t i = key.size(); i < line.size() && line[i] != '"'; ++i) {
      // Drops the backslash and takes the next character as it is, so an escaped quote does not
      // end the value.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value.push_back(line[i]);
    }
    if (value.rfind("$HOME", 0) == 0) {
      const std::string rest = value.substr(5);
      // "$HOME/Desktop" leaves "/Desktop" and is accepted; "$HOMEX/Desktop" leaves "X/Desktop",
      // which names another variable, so the line is skipped.
      if (!rest.empty() && rest[0] != '/') continue;
      value = HomeFolder() + rest;
    }
    if (value.empty() || value[0] != '/') continue;
    return StripTrailingSlashes(value);
  }
  return {};
}

}  // namespace

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return StripTrailingSlashes(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return StripTrailingSlashes(found->pw_dir);
  }
  return "/";
}

std::string ConfigHomeFolder() {
  const std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  return config.empty() ? HomeFolder() + "/.config" : StripTrailingSlashes(config);
}

std::string DataHomeFolder() {
  const std::string data = AbsoluteEnv("XDG_DATA_HOME");
  return data.empty() ? HomeFolder() + "/.local/share" : StripTrailingSlashes(data);
}

std::string DesktopFolder() {
  const std::string fromEnv = AbsoluteEnv("XDG_DESKTOP_DIR");
  if (!fromEnv.empty()) return StripTrailingSlashes(fromEnv);
  const std::string fromFile = DesktopFromUserDirs();
  if (!fromFile.empty()) return fromFile;
  return HomeFolder() + "/Desktop";
}

std::string StartMenuProgramsFolder() { return DataHomeFolder() + "/applications"; }

std::string ProgramFilesFolder() { return HomeFolder() + "/.local/opt"; }

}  // namespace tavrin
