#pragma once
// Send: the database of the current table, generated into the edition's
// staging file and handed to the handheld of the edition.
//
//   0 Windows Mobile  S/N.pdb, copied through the remote API into the device
//                     folder, then deleted
//   1 Palm            S/N.pdb, queued for the chosen Palm user, then deleted
//   2 Nokia S60       S/temp/N.pdb, handed to the phone suite's transfer
//                     program; it stays until the main window closes
//   3 file only       nothing
//   4 BlackBerry      S/Install/N.pdb, stays
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "desktop/device/DeviceConnection.h"
#include "desktop/device/PalmInstall.h"
#include "desktop/device/RemoteApi.h"
#include "desktop/device/TransferTarget.h"

namespace tavrin {

// Message ids of the send.
inline constexpr uint16_t kCopiedToDeviceId = 1010;
inline constexpr uint16_t kCopyToDeviceFailedId = 1011;
inline constexpr uint16_t kDeviceUnreachableId = 1012;
inline constexpr uint16_t kStagedForBlackBerryId = 1013;

// Texts of the Palm send where the install aide or the user is missing.
inline constexpr const char* kPalmAideMissingText =
    "The database cannot be sent, because the Palm Desktop install aide (InstAide) cannot be found.\n"
    "Install Palm Desktop and try again, or use Save As and install the file with Palm Desktop.";
inline constexpr const char* kPalmUserMissingText =
    "Choose the Palm user whose handheld receives the database, then press Send again.";
inline constexpr const char* kPalmUserTooLongText =
    "The Palm user name is longer than 75 characters, which the Palm install aide cannot take.\n"
    "Rename the user in Palm Desktop, or use Save As and install the file with Palm Desktop.";
inline constexpr const char* kPalmInstallRefusedText =
    "The Palm install aide did not queue the database for this user. Check the user in Palm Desktop and try again.";
// Texts of the Nokia send where a name cannot be passed on to the file
// transfer, whose command line separates its parts with "|".
inline constexpr const char* kNokiaNameSeparatorText =
    "The database name cannot contain the character \"|\". Change the name and press Send again.";
inline constexpr const char* kNokiaSerialSeparatorText =
    "The phone's serial number contains the character \"|\", which the file transfer cannot pass on. "
    "Use Save As and copy the file to the phone with PC Suite.";
inline constexpr const char* kNokiaTargetRefusedText =
    "The phone's memory does not name a folder the file transfer can use. Use Save As and copy the file to the "
    "phone with PC Suite.";

// The staging file of an edition; empty for an edition without one.
std::string StagingFilePath(uint8_t edition, const std::string& workingFolder, const std::string& databaseName);

struct CDeviceSendRequest {
  uint8_t edition = 0;
  std::string workingFolder;  // S
  std::string databaseName;   // N, not empty (the caller checks and cuts it to 30 characters)
  std::function<std::string(uint16_t id, bool unescape)> loadString;
  // Writes the database of the current table to the path; false when it
  // failed (the send then ends without a message).
  std::function<bool(const std::string& path)> generate;

  // Edition 0: the main window's remote API (may be unloaded or null), and
  // the device folder to copy into instead of the one the device stores.
  CRemoteApi* remoteApi = nullptr;
  std::optional<std::string> deviceFolder;
  // Edition 1: the user chosen in the user box, nothing when none is.
  std::optional<std::string> palmUser;
  // Edition 2: the application's device fields and a copy of its connection,
  // and the target dialog.
  const CDeviceState* devices = nullptr;
  std::optional<CDeviceConnection> connection;
  TransferTargetChooser chooseTarget;
  // Edition 2: receives the transfer program's id when given (it is then our
  // child, to be collected by the caller).
  pid_t* startedProgram = nullptr;
};

// Runs the send of the request's edition. True when the database reached
// the handheld's software (copied, queued, handed over or staged).
bool SendForEdition(const CDeviceSendRequest& request);

// Creates the edition's staging folder in the working folder ("temp" for
// edition 2, "Install" for edition 4); an existing one is fine.
void PrepareEditionFolders(uint8_t edition, const std::string& workingFolder);
// Deletes every file directly inside the working folder's "temp" folder;
// folders stay.
void EmptyStagingFolder(const std::string& workingFolder);

}  // namespace tavrin
