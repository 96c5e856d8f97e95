#pragma once
// The Installer's application object: where it runs from, the earlier
// installation it found, the language chosen on the first page and the
// background every page is drawn on.
#include <cstdint>
#include <string>

#include <QBrush>

namespace tavrin {

class CInstallerApp {
 public:
  // Records the working folder (the installer's files and InstallerRes.rs are
  // taken from it) and looks up an earlier installation.
  explicit CInstallerApp(std::string workingFolder);

  const std::string& WorkingFolder() const { return workingFolder_; }
  // The earlier installation's folder when it still exists as a directory,
  // otherwise empty.
  const std::string& ExistingFolder() const { return existingFolder_; }

  // 0 English, 1 German: added to the id of every translated text.
  uint8_t LanguageOffset() const { return languageOffset_; }
  void SetLanguageOffset(uint8_t offset) { languageOffset_ = offset; }

  const QBrush& BackgroundBrush() const { return backgroundBrush_; }

  std::string GetInstallerString(uint16_t id) const;
  std::string GetLocalizedString(uint16_t id) const;
  int GetInstallerNumber(uint16_t id) const;

 private:
  std::string workingFolder_;
  std::string existingFolder_;
  uint8_t languageOffset_ = 0;
  QBrush backgroundBrush_;
};

// The value "AppPath" of the key under the user's registry, or empty when the
// key or the value is missing.
std::string ReadInstalledPath(const std::string& key);

}  // namespace tavrin
