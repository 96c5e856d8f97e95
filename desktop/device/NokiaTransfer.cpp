/*
 * Starts the external transfer program for a staged database and the selected phone.
 * SendToNokiaPhone checks the connection and the selection, lets the chooser settle the target
 * memory, has BuildFileTransferCommandLine turn root, file and phone into one line, and starts the
 * program with it. Each step that fails ends the send with its own result, and the staged file is
 * never deleted here.
 */
#include "desktop/device/NokiaTransfer.h"

#include <sys/stat.h>

#include "desktop/device/DeviceText.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Prompt.h"

namespace tavrin {
namespace {

// A std::string can hold a NUL, which would end the argument early once it is passed on as a C
// string.
bool HoldsSeparator(const std::string& piece) {
  return piece.find('|') != std::string::npos || piece.find('\0') != std::string::npos;
}

}  // namespace

std::optional<std::string> BuildFileTransferCommandLine(const std::string& root, const std::string& stagingPath,
                                                        const DeviceRecord& record) {
  const std::string& phone = record.serialNumber.empty() ? record.deviceIdText : record.serialNumber;
  // The root comes from the phone: it must name one folder, or the line
  // would point the transfer somewhere else.
  if (root.empty() || root.find('\\') != std::string::npos || !IsSafePathPart(root)) return std::nullopt;
  if (HoldsSeparator(root) || HoldsSeparator(stagingPath) || HoldsSeparator(phone)) return std::nullopt;
  // Root "C:", file "/w/temp/N.pdb" and serial "123" give
  // /D:\\C:\Data\|/P:/w/temp/N.pdb|/O:1|/S:123|.
  std::string line = "/D:\\\\" + root + "\\Data\\|" + "/P:" + stagingPath + "|/O:1|";
  line += record.serialNumber.empty() ? "/I:" + record.deviceIdText : "/S:" + record.serialNumber;
  line += "|";
  return line;
}

std::string FileTransferProgramPath(const std::string& workingFolder) {
  return JoinPath(JoinPath(workingFolder, kFileTransferFolder), PlatformFileName(kFileTransferProgramName));
}

NokiaSendResult SendToNokiaPhone(const std::string& stagingPath, const std::string& workingFolder,
                                 CDeviceConnection connection, const CDeviceState& state,
                                 const TransferTargetChooser& chooseTarget, pid_t* startedPid) {
  if (!connection.IsDeviceConnected()) {
    ShowInformation("No device connected", kDeviceCaption);
    return NokiaSendResult::NotConnected;
  }
  const DeviceRecord* selected = state.SelectedRecord();
  if (selected == nullptr) return NokiaSendResult::NoPhone;
  // A copy, so the dialog and the command line describe the same phone even if the state's list
  // changes in between.
  const DeviceRecord record = *selected;

  CTransferTargetModel target;
  struct stat info {};
  target.SetDatabaseSize(stat(stagingPath.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0.0);
  target.Open(&record);
  // A missing chooser counts as a cancelled dialog, since no target was confirmed.
  if (!chooseTarget || !chooseTarget(target)) return NokiaSendResult::Cancelled;

  const auto line = BuildFileTransferCommandLine(target.GetTargetRoot(), stagingPath, record);
  if (!line) return NokiaSendResult::Refused;
  StartRequest request;
  request.program = FileTransferProgramPath(workingFolder);
  // The whole line is one argument, so blanks in the path do not split it.
  request.arguments = {*line};
  request.workingFolder = JoinPath(workingFolder, kFileTransferFolder);
  std::string error;
  // As with the shell's "open", a program that cannot start shows nothing.
  return StartProgram(request, error, startedPid) ? NokiaSendResult::Started : NokiaSendResult::StartFailed;
}

}  // namespace tavrin
