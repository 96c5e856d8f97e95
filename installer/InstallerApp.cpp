#include "installer/InstallerApp.h"

#include <sys/stat.h>

#include <QColor>

#include "installer/InstallerStrings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SafeFolders.h"

namespace tavrin {

CInstallerApp::CInstallerApp(std::string workingFolder)
    : workingFolder_(std::move(workingFolder)), backgroundBrush_(QColor(213, 228, 250), Qt::SolidPattern) {
  existingFolder_ = ReadInstalledPath(GetInstallerString(100));
  struct stat info {};
  // A recorded folder that is gone, or that is not a plain absolute folder,
  // counts as no installation: it would be written into below.
  if (!existingFolder_.empty() &&
      (!IsSafeAbsoluteFolder(existingFolder_) || ::stat(existingFolder_.c_str(), &info) != 0 ||
       !S_ISDIR(info.st_mode))) {
    existingFolder_.clear();
  }
}

std::string CInstallerApp::GetInstallerString(uint16_t id) const {
  return ReadInstallerString(JoinPath(workingFolder_, kInstallerStringsFile), id);
}

std::string CInstallerApp::GetLocalizedString(uint16_t id) const {
  return GetInstallerString(static_cast<uint16_t>(id + languageOffset_));
}

int CInstallerApp::GetInstallerNumber(uint16_t id) const { return InstallerNumber(GetInstallerString(id)); }

std::string ReadInstalledPath(const std::string& key) {
  if (key.empty()) return {};
  return CRegistry().ReadString(key, "AppPath").value_or(std::string());
}

}  // namespace tavrin
