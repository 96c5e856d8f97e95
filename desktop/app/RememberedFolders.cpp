#include "desktop/app/RememberedFolders.h"

#include <filesystem>

#include "platform/Registry.h"

namespace tavrin {
namespace {

// The program's own key of the store (the Installer creates it and the
// Uninstaller removes it with its values).
constexpr const char* kProgramKey = "Software\\Microsoft\\MobileTavrinLink";

const char* ValueName(FolderUse use) { return use == FolderUse::Open ? "LastOpenFolder" : "LastSaveFolder"; }

}  // namespace

std::string RememberedFolder(FolderUse use) {
  const std::optional<std::string> folder = CRegistry().ReadString(kProgramKey, ValueName(use));
  std::error_code failed;
  if (!folder || folder->empty() || !std::filesystem::is_directory(*folder, failed)) return {};
  return *folder;
}

void RememberFolderOf(FolderUse use, const std::string& filePath) {
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::absolute(filePath, failed).parent_path();
  if (failed || folder.empty()) return;
  const std::string text = folder.string();
  // A folder name with a line break cannot be kept in the store's lines.
  if (text.find_first_of("\r\n") != std::string::npos) return;
  CRegistry().WriteString(kProgramKey, ValueName(use), text);
}

}  // namespace tavrin
