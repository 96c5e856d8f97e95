/*
 * Generates the current table's database into a staging file and passes it to the handheld
 * software that the edition number selects. SendForEdition turns away an empty name and picks one
 * sender, which calls the request's generate callback and then hands the file over or leaves it
 * staged. The Windows Mobile and Palm senders delete their file after the attempt, whatever its
 * outcome. Nokia and BlackBerry files go into subfolders that PrepareEditionFolders creates, and
 * EmptyStagingFolder clears the Nokia one.
 */
#include "desktop/device/DeviceSend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/device/DeviceText.h"
#include "desktop/device/NokiaTransfer.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

std::string Text(const CDeviceSendRequest& request, uint16_t id) {
  return request.loadString ? request.loadString(id, true) : std::string();
}

// A request without a generate callback counts as a failed generation, so the sender stops before
// handing anything over.
bool Generate(const CDeviceSendRequest& request, const std::string& path) {
  return request.generate && request.generate(path);
}

bool SendToWindowsMobile(const CDeviceSendRequest& request) {
  std::string folder;
  if (request.remoteApi == nullptr || !request.remoteApi->IsLoaded() ||
      request.remoteApi->GetDeviceStoragePath(folder) != 1) {
    ShowError(Text(request, kDeviceUnreachableId), kDeviceCaption);
    return false;
  }
  // The stored folder is read even when the request names its own, because that read also shows
  // whether the device can be reached.
  if (request.deviceFolder) folder = *request.deviceFolder;
  const std::string deviceFile = folder + "\\" + request.databaseName + ".pdb";
  const std::string staging = StagingFilePath(0, request.workingFolder, request.databaseName);
  if (!Generate(request, staging)) return false;
  const bool copied = request.remoteApi->CopyFileToDevice(staging, deviceFile);
  // The message is chosen from the copy's result before the staging file is removed, and that same
  // result is returned.
  if (copied) ShowInformation(Text(request, kCopiedToDeviceId), kDeviceCaption);
  else ShowError(Text(request, kCopyToDeviceFailedId), kDeviceCaption);
  unlink(staging.c_str());
  return copied;
}

bool SendToPalm(const CDeviceSendRequest& request) {
  // Everything is checked before anything is generated, so nothing is left
  // over, and the aide first: without it there are no users to choose.
  CLoadedLibrary probe;
  if (!probe.Load(kInstallAideLibraryName, request.workingFolder) || probe.Symbol("PltInstallFile") == nullptr) {
    ShowError(kPalmAideMissingText, kDeviceCaption);
    return false;
  }
  // The probe only answers whether the aide and its install function exist; CPalmInstallAide loads
  // the library again for the real call.
  probe.Free();
  if (!request.palmUser || request.palmUser->empty()) {
    ShowError(kPalmUserMissingText, kDeviceCaption);
    return false;
  }
  // Checked here because InstallForPalmUser cuts longer names to kMaxPalmUserName bytes, and a cut
  // name could no longer match the user.
  if (request.palmUser->size() > kMaxPalmUserName) {
    ShowError(kPalmUserTooLongText, kDeviceCaption);
    return false;
  }
  const std::string staging = StagingFilePath(1, request.workingFolder, request.databaseName);
  if (!Generate(request, staging)) return false;
  CPalmInstallAide aide(request.workingFolder);
  const auto result = aide.InstallForPalmUser(*request.palmUser, staging);
  // Removed before the result is examined, so both failure returns below leave no staging file
  // behind.
  unlink(staging.c_str());
  if (result == CPalmInstallAide::InstallResult::NoAide) {
    ShowError(kPalmAideMissingText, kDeviceCaption);
    return false;
  }
  if (result == CPalmInstallAide::InstallResult::Refused) {
    ShowError(kPalmInstallRefusedText, kDeviceCaption);
    return false;
  }
  return true;
}

bool HoldsTransferSeparator(const std::string& text) { return text.find('|') != std::string::npos; }

bool SendToNokia(const CDeviceSendRequest& request) {
  // The file transfer's command line separates its parts with "|": a name
  // or serial holding one is refused before anything is staged.
  if (HoldsTransferSeparator(request.databaseName)) {
    ShowError(kNokiaNameSeparatorText, kDeviceCaption);
    return false;
  }
  if (request.devices == nullptr || !request.connection) return false;
  // Having no selected phone is not an error at this point: SendToNokiaPhone checks again and
  // returns NoPhone. The identifier tested is the one the command line will carry, the serial or
  // else the device id text.
  if (const DeviceRecord* phone = request.devices->SelectedRecord()) {
    const std::string& id = phone->serialNumber.empty() ? phone->deviceIdText : phone->serialNumber;
    if (HoldsTransferSeparator(id)) {
      ShowError(kNokiaSerialSeparatorText, kDeviceCaption);
      return false;
    }
  }
  const std::string staging = StagingFilePath(2, request.workingFolder, request.databaseName);
  if (!Generate(request, staging)) return false;
  const NokiaSendResult result = SendToNokiaPhone(staging, request.workingFolder, *request.connection,
                                                  *request.devices, request.chooseTarget, request.startedProgram);
  // Only a refused target deletes the file here. After Started the transfer program still has to
  // read it, and after the remaining results it stays in "temp" until EmptyStagingFolder runs.
  if (result == NokiaSendResult::Refused) {
    ShowError(kNokiaTargetRefusedText, kDeviceCaption);
    unlink(staging.c_str());
  }
  return result == NokiaSendResult::Started;
}

bool SendToBlackBerry(const CDeviceSendRequest& request) {
  if (!Generate(request, StagingFilePath(4, request.workingFolder, request.databaseName))) return false;
  ShowInformation(Text(request, kStagedForBlackBerryId), kDeviceCaption);
  return true;
}

}  // namespace

std::string StagingFilePath(uint8_t edition, const std::string& workingFolder, const std::string& databaseName) {
  const std::string file = databaseName + ".pdb";
  switch (edition) {
    case 0:
    case 1: return JoinPath(workingFolder, file);
    case 2: return JoinPath(JoinPath(workingFolder, "temp"), file);
    case 4: return JoinPath(JoinPath(workingFolder, "Install"), file);
    default: return {};
  }
}

bool SendForEdition(const CDeviceSendRequest& request) {
  if (request.databaseName.empty()) return false;
  switch (request.edition) {
    case 0: return SendToWindowsMobile(request);
    case 1: return SendToPalm(request);
    case 2: return SendToNokia(request);
    case 4: return SendToBlackBerry(request);
    default: return false;
  }
}

void PrepareEditionFolders(uint8_t edition, const std::string& workingFolder) {
  // The error code overload keeps create_directory from throwing; a failure is not reported here.
  std::error_code ec;
  if (edition == 2) fs::create_directory(JoinPath(workingFolder, "temp"), ec);
  if (edition == 4) fs::create_directory(JoinPath(workingFolder, "Install"), ec);
}

void EmptyStagingFolder(const std::string& workingFolder) {
  std::error_code ec;
  // A missing "temp" folder sets ec and the loop does not run. Removal errors go into a separate
  // code, so one file that cannot be deleted does not stop the others from being tried.
  for (fs::directory_iterator it(JoinPath(workingFolder, "temp"), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (!it->is_directory(ignored)) fs::remove(it->path(), ignored);
  }
}

}  // namespace tavrin
