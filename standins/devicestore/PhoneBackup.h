#pragma once
// Backup copies of a simulated phone's databases, made the way the phone
// software keeps them for the desktop program: every .pdb file in the
// "Data" folders of both memories is copied into the working folder's
// "Backup" folder as copy 1, after the earlier copies have moved one number
// up (copy 4 is dropped).
#include <string>
#include <vector>

#include "standins/devicestore/DeviceStore.h"

namespace tavrin {

struct PhoneBackupCopy {
  std::string deviceFile;  // the database on the phone, as a path in the store
  std::string backupPath;  // copy 1
};

// False with a message when the phone's key or a database name cannot be
// part of a file name, or a file cannot be copied; the copies made up to
// then stay.
bool BackUpPhone(const std::string& store, const StoredPhone& phone, const std::string& workingFolder,
                 std::vector<PhoneBackupCopy>& copies, std::string& error);

}  // namespace tavrin
