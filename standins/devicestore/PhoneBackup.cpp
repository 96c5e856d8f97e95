/*
 * Copies the .pdb files from a phone's two Data folders into numbered backup files, with the
 * newest as copy 1. BackUpPhone picks the key and walks the memories, and for each database Rotate
 * shifts the older copies before bringing in the new one. Work stops at the first failure, and the
 * caller's list then holds the copies finished so far.
 */
#include "standins/devicestore/PhoneBackup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "desktop/handheld/BackupCopies.h"
#include "platform/Paths.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

bool EndsWithPdb(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".pdb";
}

// Moves copies 1 to 3 one number up (dropping copy 4) and copies the
// database in as copy 1, through a temporary file so a failed copy leaves
// no half-written backup.
bool Rotate(const std::string& workingFolder, const std::string& key, char location, const std::string& name,
            const std::string& deviceFile, std::string& copyOne, std::string& error) {
  std::string paths[kMaxBackupCopies];
  // All paths are worked out before any file is touched, so a key or name that cannot be used
  // leaves the old copies as they were.
  for (int n = 1; n <= kMaxBackupCopies; ++n) {
    if (!BackupFilePath(workingFolder, n, key, location, name, paths[n - 1], error)) return false;
  }
  std::error_code code;
  fs::remove(paths[kMaxBackupCopies - 1], code);
  // Runs from the highest number down so that each target is already free: copy 3 becomes 4, then
  // 2 becomes 3, then 1 becomes 2. paths[n - 1] is copy n, and gaps are skipped.
  for (int n = kMaxBackupCopies - 1; n >= 1; --n) {
    if (!fs::exists(paths[n - 1])) continue;
    fs::rename(paths[n - 1], paths[n], code);
    if (code) {
      error = "cannot move " + paths[n - 1] + ": " + code.message();
      return false;
    }
  }
  // The temporary file lies beside copy 1, so the rename stays within one folder.
  const std::string temporary = paths[0] + ".part";
  fs::copy_file(deviceFile, temporary, fs::copy_options::overwrite_existing, code);
  if (!code) fs::rename(temporary, paths[0], code);
  if (code) {
    fs::remove(temporary);
    error = "cannot copy " + deviceFile + ": " + code.message();
    return false;
  }
  copyOne = paths[0];
  return true;
}

}  // namespace

bool BackUpPhone(const std::string& store, const StoredPhone& phone, const std::string& workingFolder,
                 std::vector<PhoneBackupCopy>& copies, std::string& error) {
  // The key the desktop program finds the copies by: the serial number, or
  // the connection identifier of a phone without one.
  const std::string key = phone.serial.empty() ? std::to_string(phone.connection) : phone.serial;
  std::error_code code;
  fs::create_directories(BackupFolder(workingFolder), code);
  if (code) {
    error = "cannot make " + BackupFolder(workingFolder) + ": " + code.message();
    return false;
  }
  const struct {
    const char* type;
    char location;
  } memories[] = {{"DEV", 'P'}, {"MMC", 'M'}};
  for (const auto& memory : memories) {
    const std::string folder = StoredMemoryFolder(store, phone, memory.type);
    if (folder.empty()) continue;
    const std::string data = JoinPath(folder, "Data");
    for (const std::string& file : StoreListFiles(data)) {
      // Files in subfolders of Data are passed over; the ending is compared without regard to
      // case.
      if (file.find('/') != std::string::npos || !EndsWithPdb(file)) continue;
      const std::string name = file.substr(0, file.find('.'));
      PhoneBackupCopy copy;
      copy.deviceFile = JoinPath(data, file);
      if (!Rotate(workingFolder, key, memory.location, name, copy.deviceFile, copy.backupPath, error)) return false;
      // Reached only after Rotate has succeeded, so each entry names a finished backup.
      copies.push_back(copy);
    }
  }
  return true;
}

}  // namespace tavrin
