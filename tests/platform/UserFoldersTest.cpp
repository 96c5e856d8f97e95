/*
 * Checks how user folders are derived from environment variables, with the user-dirs.dirs file as
 * a further source for the desktop, and which absolute folders are accepted for an installation.
 * The folder tests first set the variables through CEnvSetting objects, then call the functions,
 * which must see the changed environment. When a test ends, the objects put the old settings back
 * for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/SafeFolders.h"
#include "platform/UserFolders.h"

namespace tavrin {
namespace {

// Sets an environment variable for one test and restores it afterwards.
class CEnvSetting {
 public:
  CEnvSetting(const char* name, const char* value) : name_(name) {
    // Copied into a string because a later setenv may invalidate the pointer from getenv. The
    // optional tells a variable that was unset from one that was empty.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~CEnvSetting() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals passed here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

// Trailing slashes in the settings are removed, so "/d/" gives "/d/applications" without a doubled
// slash.
TEST(UserFolders, FollowHomeAndXdgSettings) {
  CEnvSetting home("HOME", "/h/user/");
  CEnvSetting config("XDG_CONFIG_HOME", "/c");
  CEnvSetting data("XDG_DATA_HOME", "/d/");
  CEnvSetting desktop("XDG_DESKTOP_DIR", "/desk");
  EXPECT_EQ(HomeFolder(), "/h/user");
  EXPECT_EQ(ConfigHomeFolder(), "/c");
  EXPECT_EQ(StartMenuProgramsFolder(), "/d/applications");
  EXPECT_EQ(ProgramFilesFolder(), "/h/user/.local/opt");
  EXPECT_EQ(DesktopFolder(), "/desk");
}

TEST(UserFolders, DefaultsWhenXdgSettingsAreMissingOrRelative) {
  CEnvSetting home("HOME", "/h/user");
  CEnvSetting config("XDG_CONFIG_HOME", nullptr);
  // The XDG rules call for absolute paths, so a relative setting is ignored and counts as missing.
  CEnvSetting data("XDG_DATA_HOME", "relative/share");
  CEnvSetting desktop("XDG_DESKTOP_DIR", nullptr);
  EXPECT_EQ(ConfigHomeFolder(), "/h/user/.config");
  EXPECT_EQ(StartMenuProgramsFolder(), "/h/user/.local/share/applications");
  EXPECT_EQ(DesktopFolder(), "/h/user/Desktop") << "no user-dirs.dirs under /h/user/.config";
}

TEST(UserFolders, DesktopFromUserDirsFile) {
  const auto folder = std::filesystem::temp_directory_path() / ("tavrin-dirs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  CEnvSetting home("HOME", "/h/user");
  CEnvSetting config("XDG_CONFIG_HOME", folder.c_str());
  // Unset so that the answer has to come from the file in the configuration folder.
  CEnvSetting desktop("XDG_DESKTOP_DIR", nullptr);
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", "/h/user/Schreibtisch"},
      {"XDG_DESKTOP_DIR=\"/srv/My \\\"Desk\\\"/\"", "/srv/My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"relative\"", "/h/user/Desktop"},
      {"# XDG_DESKTOP_DIR=\"/commented\"", "/h/user/Desktop"},
  };
  for (const auto& c : cases) {
    // Rewrites the file for each row. The download line before it shows that the right key is
    // looked up; $HOME and escaped quotes are resolved, while a relative or commented entry falls
    // back to the default.
    std::ofstream(folder / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n" << c.line << "\n";
    EXPECT_EQ(DesktopFolder(), c.expected) << c.line;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// The root is refused in either spelling, and so are dot parts and empty parts inside the path,
// even if it would resolve to a harmless folder. A single trailing slash is accepted.
TEST(SafeFolders, InstallationFoldersFromOutsideInput) {
  const struct {
    const char* path;
    bool safe;
  } cases[] = {
      {"/home/u/.local/opt/MobileTavrin", true},
      {"/opt/My Apps/", true},
      {"/", false},
      {"//", false},
      {"", false},
      {"relative/folder", false},
      {"/home/u/../../etc", false},
      {"/home/u/..", false},
      {"/home/./u", false},
      {"/home//u", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeAbsoluteFolder(c.path), c.safe) << c.path;
}

}  // namespace
}  // namespace tavrin
