#pragma once
// Phones through the phone suite's "File Transfer" program: after the
// target dialog has chosen a memory with room for the database, the program
// is started (never through a shell) from the working folder's "PCSuite"
// folder with one command line naming the phone's folder, the staged file
// and the phone.
#include <sys/types.h>

#include <optional>
#include <string>

#include "desktop/device/DeviceConnection.h"
#include "desktop/device/TransferTarget.h"

namespace tavrin {

inline constexpr const char* kFileTransferProgramName = "File Transfer.exe";
inline constexpr const char* kFileTransferFolder = "PCSuite";

// "/D:\\" root "\Data\|/P:" path "|/O:1|" then "/S:" serial, or "/I:" device
// id text when the serial is empty, and "|". Nothing when a piece would
// change the line's meaning: a '|' or NUL in any piece, or a root that is
// not a single folder name (a '\' or '/', "." or "..").
std::optional<std::string> BuildFileTransferCommandLine(const std::string& root, const std::string& stagingPath,
                                                        const DeviceRecord& record);

// The full path of the transfer program and its working folder.
std::string FileTransferProgramPath(const std::string& workingFolder);

enum class NokiaSendResult { Started, NotConnected, NoPhone, Cancelled, Refused, StartFailed };

// Hands the staged file to the transfer program for the chosen phone:
// "No device connected" when it is gone, then the target dialog, then the
// program. The staged file stays for the program to read. With startedPid
// given the program is our child and the caller collects it.
NokiaSendResult SendToNokiaPhone(const std::string& stagingPath, const std::string& workingFolder,
                                 CDeviceConnection connection, const CDeviceState& state,
                                 const TransferTargetChooser& chooseTarget, pid_t* startedPid = nullptr);

}  // namespace tavrin
