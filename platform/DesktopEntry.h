#pragma once
// Shortcuts are freedesktop desktop entries (".desktop" files): a program to
// start with its arguments and working folder, a name, a description and an
// icon. Menus read them from $XDG_DATA_HOME/applications, file managers show
// those on the desktop.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct DesktopEntry {
  std::string name;                    // Name
  std::string comment;                 // Comment (the description)
  std::string icon;                    // Icon: a theme name or a path; empty leaves it out
  std::vector<std::string> command;    // Exec: the program and its arguments
  std::string workingFolder;           // Path
};

// The Exec value for an argument list: each argument quoted where the format
// asks for it, '%' doubled, and escaped once more as a string value.
std::string ComposeExecValue(const std::vector<std::string>& command);
// The argument list of an Exec value; nothing when it is malformed (an open
// quote, an empty command). "%%" stands for '%'; field codes such as %f or %U
// standing alone are dropped, as a launcher with no files to pass does.
std::optional<std::vector<std::string>> ParseExecValue(const std::string& value);

// Writes the entry (Type=Application) atomically; the file is made executable,
// which file managers ask of launchers on the desktop.
bool WriteDesktopEntry(const std::string& path, const DesktopEntry& entry, std::string& error);
// Reads the [Desktop Entry] group; nothing when the file cannot be read, is
// not of Type=Application or has no valid Exec.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path, std::string& error);

// Starts what the entry names, in its working folder, as a launcher would.
// pid as for StartProgram.
bool StartDesktopEntry(const std::string& path, std::string& error, pid_t* pid = nullptr);

// A shortcut to target: an executable file is started directly with the
// arguments; anything else is opened with the user's preferred program
// (xdg-open). The entry's name is the link file's name without ".desktop".
bool CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& workingFolder,
                    const std::vector<std::string>& arguments, const std::string& description, std::string& error);

}  // namespace tavrin
