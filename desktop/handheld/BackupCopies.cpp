/*
 * Takes device database entries apart and builds the names and paths of their numbered backup
 * copies. An entry yields a location letter and a name, which together with the copy number and
 * device key form the file name. BackupFilePath checks the number and both texts before joining
 * anything; BackupFileName does no checks of its own.
 */
#include "desktop/handheld/BackupCopies.h"

#include "platform/Paths.h"

namespace tavrin {

// The phone suffix is tried first; an entry with neither suffix counts as 'M' and keeps its whole
// text as the name.
DeviceDatabaseEntry SplitDeviceDatabaseEntry(std::string_view entry) {
  DeviceDatabaseEntry result;
  size_t at = entry.find(kPhoneMemorySuffix);
  if (at != std::string_view::npos) {
    result.location = 'P';
  } else {
    at = entry.find(kMemoryCardSuffix);
    result.location = 'M';
  }
  // The name ends at the character in front of the suffix (the blank that
  // separates them).
  if (at == std::string_view::npos) {
    result.name = std::string(entry);
  } else {
    // For "Address", a blank and the suffix, at is 8 and the first 7 characters are kept. A suffix
    // at position 0 gives an empty name.
    result.name = std::string(entry.substr(0, at > 0 ? at - 1 : 0));
  }
  return result;
}

// A slash or ".." could lead out of the backup folder, and a NUL would cut the name short in C
// file calls.
bool IsSafeBackupNamePart(std::string_view text) {
  return !text.empty() && text.find('/') == std::string_view::npos && text.find("..") == std::string_view::npos &&
         text.find('\0') == std::string_view::npos;
}

// Copy 2 of "Address" in phone memory for key "K" becomes "Backup_2_K_P_Address.pdb".
std::string BackupFileName(int copyNumber, std::string_view deviceKey, char location, std::string_view databaseName) {
  std::string name = "Backup_";
  name += std::to_string(copyNumber);
  name += '_';
  name += deviceKey;
  name += '_';
  name += location;
  name += '_';
  name += databaseName;
  name += ".pdb";
  return name;
}

std::string BackupFolder(const std::string& workingFolder) { return JoinPath(workingFolder, "Backup"); }

bool BackupFilePath(const std::string& workingFolder, int copyNumber, std::string_view deviceKey, char location,
                    std::string_view databaseName, std::string& path, std::string& errorText) {
  // Cleared first, so path stays empty after any refusal; errorText is written only then.
  path.clear();
  if (copyNumber < 1 || copyNumber > kMaxBackupCopies) {
    errorText = "There is no backup copy number " + std::to_string(copyNumber) + ".";
    return false;
  }
  if (!IsSafeBackupNamePart(deviceKey)) {
    errorText = "The device key cannot be part of a backup file name.";
    return false;
  }
  if (!IsSafeBackupNamePart(databaseName)) {
    errorText = "The database name cannot be part of a backup file name.";
    return false;
  }
  path = JoinPath(BackupFolder(workingFolder), BackupFileName(copyNumber, deviceKey, location, databaseName));
  return true;
}

}  // namespace tavrin
