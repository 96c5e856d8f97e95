/*
 * Carries out an installation from numbered entries in the string database: numbers give the
 * length of each list, and fixed id ranges hold the entries. RunInstallation drives the rest in
 * order: folders, copies, shortcuts, registry, final message, then the programs to open. A failed
 * copy does not stop it; CCopier remembers the failure, and that selects the closing message. File
 * copies go through a temporary file, so a target is either replaced whole or left as it was.
 */
#include "installer/InstallSteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "installer/InstallerApp.h"
#include "platform/DesktopEntry.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "Mobile Tavrin";
// The only names the Installer knows itself; everything else comes from its
// string database.
constexpr const char* kFileTransfer = "File Transfer.exe";
constexpr const char* kPcSuiteFolder = "PCSuite";
constexpr const char* kPostInstallScript = "build.bat";

// One file copy with its report. Names from the string database are used
// only when they stay below their folder.
class CCopier {
 public:
  explicit CCopier(const CInstallerApp& app) : app_(app) {}

  // Joins the names to their folders only after both have passed the check. A refused name and a
  // failed copy end the same way: the flag drops for good and the user sees string 303 with the
  // target name, while the caller carries on with the next file.
  void Copy(const std::string& sourceFolder, const std::string& sourceName, const std::string& targetFolder,
            const std::string& targetName) {
    std::string error;
    const bool safe = IsSafeRelativePath(sourceName) && IsSafeRelativePath(targetName);
    if (!safe || !CopyFileReplacing(JoinPath(sourceFolder, sourceName), JoinPath(targetFolder, targetName), error)) {
      allCopied_ = false;
      ShowError(app_.GetLocalizedString(303) + targetName, kCaption);
    }
  }
  bool AllCopied() const { return allCopied_; }

 private:
  const CInstallerApp& app_;
  bool allCopied_ = true;
};

void CopyProgramFiles(const CInstallerApp& app, const std::string& W, const std::string& F, CCopier& copier) {
  const int count = app.GetInstallerNumber(10);
  // Number 10 is the count of files, so 3 copies ids 501, 502 and 503, and zero copies nothing.
  // The 0xFFFF limit keeps the cast to uint16_t from wrapping round to a low id.
  for (int id = 501; id <= 500 + count && id <= 0xFFFF; ++id) {
    const std::string name = PlatformFileName(app.GetInstallerString(static_cast<uint16_t>(id)));
    copier.Copy(W, name, F, name);
  }
  // The stage folder keeps the transfer program where the desktop program
  // starts it, in PCSuite; a folder laid out for distribution has it beside
  // the other files.
  const std::string transfer = PlatformFileName(kFileTransfer);
  const std::string staged = JoinPath(kPcSuiteFolder, transfer);
  std::error_code ignored;
  const bool inPcSuite = fs::is_regular_file(JoinPath(W, staged), ignored);
  // Only the source differs between the two layouts; the target is PCSuite in both.
  copier.Copy(W, inPcSuite ? staged : transfer, JoinPath(F, kPcSuiteFolder), transfer);
  // Translated files: the listed name carries a three-character language
  // prefix ("EN_", "DE_") that the installed file drops.
  const int listLength = app.GetInstallerNumber(11);
  // The list advances two ids at a time, so a length of 4 reads 601 and 603. The length therefore
  // counts ids, not files.
  for (int k = 0; k < listLength && 601 + k <= 0xFFFF; k += 2) {
    const std::string name = PlatformFileName(app.GetLocalizedString(static_cast<uint16_t>(601 + k)));
    // "EN_guide.txt" is copied from W under its full name and installed as "guide.txt". A name of
    // three characters or fewer leaves an empty target name.
    const std::string shortened = name.size() > 3 ? name.substr(3) : std::string();
    copier.Copy(W, name, F, shortened);
  }
}

void MakeShortcuts(const CInstallerApp& app, const std::string& F, bool desktop) {
  if (desktop) {
    const int count = app.GetInstallerNumber(15);
    const std::string description = app.GetInstallerString(12);
    // Each shortcut takes two strings 50 apart: 1001 is the file to start and 1051 the name shown.
    // The limit is tested on id + 50 because that is the larger of the two ids cast. All desktop
    // shortcuts share description 12.
    for (int id = 1001; id <= 1000 + count && id + 50 <= 0xFFFF; ++id) {
      CreateDesktopShortcut(F, PlatformFileName(app.GetInstallerString(static_cast<uint16_t>(id))),
                            app.GetInstallerString(static_cast<uint16_t>(id + 50)), description);
    }
  }
  const int count = app.GetInstallerNumber(13);
  const std::string folder = app.GetInstallerString(102);
  // Each menu entry draws on three parallel ranges: for id 901 the file is string 701, the name
  // 901 and the description 801. Keep the ranges in step when adding an entry, or names and files
  // no longer belong together.
  for (int id = 901; id <= 900 + count && id <= 0xFFFF; ++id) {
    CreateProgramsShortcut(F, PlatformFileName(app.GetInstallerString(static_cast<uint16_t>(id - 200))),
                           app.GetInstallerString(static_cast<uint16_t>(id)),
                           app.GetInstallerString(static_cast<uint16_t>(id - 100)), folder);
  }
}

// Opens F/name with the user's preferred program; the result is not used.
void OpenAfterInstallation(const std::string& F, const std::string& name) {
  if (name.empty() || !IsSafeRelativePath(name)) return;
  std::string error;
  OpenWithDefaultProgram(JoinPath(F, PlatformFileName(name)), F, error);
}

bool CreateShortcutIn(const std::string& linkFolder, const std::string& F, const std::string& target,
                      const std::string& name, const std::string& description) {
  // The target is checked as a path below F, the name as a single path part, because the link must
  // land directly in linkFolder.
  if (!IsSafeRelativePath(target) || !IsSafePathPart(name)) return false;
  std::string error;
  return CreateShortcut(JoinPath(F, target), JoinPath(linkFolder, PlatformFileName(name + ".lnk")), F, {},
                        description, error);
}

}  // namespace

bool CopyFileReplacing(const std::string& source, const std::string& target, std::string& error) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = source + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Opening a folder for reading succeeds, so the type has to be tested here. Testing the open
  // descriptor rather than the path guarantees that the file tested is the file copied.
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = source + ": not a file";
    ::close(in);
    return false;
  }
  // The temporary file sits in the target's own folder because rename cannot move a file across
  // file systems. mkostemp writes the final name over the X characters, hence the writable,
  // NUL-terminated buffer.
  std::string pattern = target + ".XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) {
    error = target + ": " + std::strerror(errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    // A write may take fewer bytes than asked. If 65536 were read and 40000 written, the next
    // round starts at offset 40000 with 25536 left.
    while (ok && done < n) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  const int savedErrno = errno;
  ::close(in);
  // mkostemp creates the file readable and writable by its owner only, so a program would lose its
  // execute bit without this. The mask drops the file type and keeps the permission bits.
  if (ok && ::fchmod(out, info.st_mode & 07777) != 0) ok = false;
  // Close can report a write error that was held back until now, so it is checked before the
  // rename puts the new file in place.
  if (::close(out) != 0) ok = false;
  if (ok && ::rename(temporary.data(), target.c_str()) != 0) ok = false;
  if (!ok) {
    error = target + ": " + std::strerror(savedErrno != 0 ? savedErrno : errno);
    ::unlink(temporary.data());
  }
  return ok;
}

bool CreateDesktopShortcut(const std::string& F, const std::string& target, const std::string& name,
                           const std::string& description) {
  // Many accounts here have no desktop folder yet; the user has just asked
  // for shortcuts on the desktop, and the final message says they are there.
  std::error_code ignored;
  fs::create_directories(DesktopFolder(), ignored);
  return CreateShortcutIn(DesktopFolder(), F, target, name, description);
}

bool CreateProgramsShortcut(const std::string& F, const std::string& target, const std::string& name,
                            const std::string& description, const std::string& folder) {
  // Checked before the join, so that a refused folder name creates nothing on disk.
  if (!IsSafePathPart(folder)) return false;
  const std::string linkFolder = JoinPath(StartMenuProgramsFolder(), folder);
  std::error_code ignored;
  fs::create_directories(linkFolder, ignored);
  return CreateShortcutIn(linkFolder, F, target, name, description);
}

bool RecordInstallation(const std::string& key, const std::string& F, const std::string& version) {
  CRegistry registry;
  const bool written = registry.WriteString(key, "AppPath", F);
  registry.WriteString(key, "Ver", version);
  return written;
}

// Shortcuts and the registry entry are made even when a copy failed; allCopied only selects the
// final message. The shortcut question comes after the copying, and its answer also decides
// whether string 307 joins the success text.
InstallOutcome RunInstallation(const CInstallerApp& app, const std::string& F) {
  InstallOutcome outcome;
  const std::string& W = app.WorkingFolder();
  // The parents of the chosen folder may not exist yet (~/.local/opt on a
  // fresh account); failures show up as failed copies.
  std::error_code ignored;
  fs::create_directories(F, ignored);
  fs::create_directories(JoinPath(F, kPcSuiteFolder), ignored);

  CCopier copier(app);
  CopyProgramFiles(app, W, F, copier);
  outcome.allCopied = copier.AllCopied();

  outcome.desktopShortcuts = AskYesNo(app.GetLocalizedString(305), kCaption);
  MakeShortcuts(app, F, outcome.desktopShortcuts);

  const std::string key = app.GetInstallerString(100);
  CRegistry().CreateKey(key);
  RecordInstallation(key, F, app.GetInstallerString(14));

  if (outcome.allCopied) {
    std::string text = app.GetLocalizedString(313);
    if (outcome.desktopShortcuts) text += "\n" + app.GetLocalizedString(307);
    ShowInformation(text, app.GetLocalizedString(309));
  } else {
    ShowInformation(app.GetLocalizedString(311), kCaption);
  }

  OpenAfterInstallation(F, app.GetInstallerString(50));
  OpenAfterInstallation(F, app.GetInstallerString(51));
  // String 52 acts only as a switch: when it is not empty, the script with the fixed name
  // kPostInstallScript is started from F, with F as its working folder.
  if (!app.GetInstallerString(52).empty()) {
    // A script is run, not opened: the preferred program for a shell script
    // would be an editor.
    std::string error;
    StartProgram({"/bin/sh", {JoinPath(F, PlatformFileName(kPostInstallScript))}, F}, error);
  }
  return outcome;
}

}  // namespace tavrin
