#pragma once
// Backup copies of the databases a phone holds: up to four earlier states of
// each, kept in the folder "Backup" below the working folder as
//   Backup_<n>_<device key>_<P|M>_<database name>.pdb
// where n is the copy number (1 the newest), the device key the phone's
// serial number (or its connection identifier), P a database in phone memory
// and M one on the memory card.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// The copy list as the user sees it; item i stands for copy number i + 1.
inline constexpr std::array<const char*, 4> kBackupCopyItems = {"Last Sync", "2 Sync", "3 Sync", "4 Sync"};
inline constexpr int kMaxBackupCopies = static_cast<int>(kBackupCopyItems.size());

inline constexpr const char* kPhoneMemorySuffix = "( Phone Memory )";
inline constexpr const char* kMemoryCardSuffix = "( Memory Card )";

// A device database list entry ("Orders ( Memory Card )") taken apart: the
// name is the text before the blank in front of the memory suffix; an entry
// without the phone-memory suffix counts as a memory-card database.
struct DeviceDatabaseEntry {
  std::string name;
  char location = 'M';  // 'P' phone memory, 'M' memory card
};
DeviceDatabaseEntry SplitDeviceDatabaseEntry(std::string_view entry);

// True when a text that came from a device can be part of a backup file
// name: not empty, no '/', no "..", no NUL.
bool IsSafeBackupNamePart(std::string_view text);

// The backup file's name without the folder.
std::string BackupFileName(int copyNumber, std::string_view deviceKey, char location, std::string_view databaseName);

// The full path below workingFolder. False, with a message for the user,
// when the copy number is outside 1 to 4 or the device key or the database
// name is not a safe name part (the path then stays empty).
bool BackupFilePath(const std::string& workingFolder, int copyNumber, std::string_view deviceKey, char location,
                    std::string_view databaseName, std::string& path, std::string& errorText);

// The folder the copies live in.
std::string BackupFolder(const std::string& workingFolder);

}  // namespace tavrin
