#pragma once
// Uninstall_MobTavrin: removes an installation made by the Installer. It
// finds the installation folder through the registry and deletes the files,
// folders and shortcuts of its own fixed lists, then the registry key. It
// asks and reports through the prompt interface and has no window of its own.
#include <string>
#include <vector>

namespace tavrin {

// The installation's files, as the Installer's string database names them
// (Windows names go through the file-name mapping).
const std::vector<std::string>& UninstalledFiles();

// Runs the whole removal; the program's exit code, 0 on every path.
int RunUninstaller();

// Removes from the user's ODBC driver list (~/.odbcinst.ini) the entries of
// our desktop-file driver whose library is the one in folder F, which the
// post-install script registered, with odbcinst as the script used it. Other
// entries stay as they are; a list left with nothing in it is removed.
void UnregisterOdbcDriver(const std::string& F);

// Removes the session-bus service file the program writes at its start, when
// it names the program installed in F.
void RemoveAutomationRegistration(const std::string& F);

}  // namespace tavrin
