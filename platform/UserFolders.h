#pragma once
// The user's folders that stand in for the special folders of the original
// platform. They are only looked up, never created.
#include <string>

namespace tavrin {

// $HOME, or the home folder of the user's account.
std::string HomeFolder();
// $XDG_CONFIG_HOME, or ~/.config (a relative setting is ignored, as the XDG
// base directory rules say).
std::string ConfigHomeFolder();
// $XDG_DATA_HOME, or ~/.local/share.
std::string DataHomeFolder();

// The desktop: $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop.
std::string DesktopFolder();
// Where menu entries live: $XDG_DATA_HOME/applications.
std::string StartMenuProgramsFolder();
// Where a per-user installation goes: ~/.local/opt.
std::string ProgramFilesFolder();

}  // namespace tavrin
