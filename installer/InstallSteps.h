#pragma once
// What the Installer does when Finish is pressed: create the folders, copy
// the files its string database names, make the shortcuts, record the
// installation in the registry, report, and start what the database asks for.
#include <string>

namespace tavrin {

class CInstallerApp;

struct InstallOutcome {
  bool allCopied = true;
  bool desktopShortcuts = false;  // the answer to the shortcut question
};

// Runs every step into the installation folder F. Each failed copy is
// reported at once and the installation goes on; the final message says
// whether everything was copied.
InstallOutcome RunInstallation(const CInstallerApp& app, const std::string& F);

// Copies source to target, replacing an existing file, keeping the source's
// permission bits. The new file is written beside the target and renamed over
// it, so a running program that is replaced keeps its old image.
bool CopyFileReplacing(const std::string& source, const std::string& target, std::string& error);

// A desktop entry on the desktop: name + ".desktop", starting F/target in F.
bool CreateDesktopShortcut(const std::string& F, const std::string& target, const std::string& name,
                           const std::string& description);
// A menu entry in the Start-menu folder "folder" (created when missing).
bool CreateProgramsShortcut(const std::string& F, const std::string& target, const std::string& name,
                            const std::string& description, const std::string& folder);
// Sets "AppPath" and "Ver" of the key; true when "AppPath" was written.
bool RecordInstallation(const std::string& key, const std::string& F, const std::string& version);

}  // namespace tavrin
