/*
 * Reads the stored device folder, lists folders for the tree and stores the edited text. Open,
 * ListSubFolders and Accept share one library pointer and test it with Ready() first; Accept
 * clears it after storing, so later calls act as if there were no library.
 */
#include "desktop/device/DevicePath.h"

#include "desktop/device/DeviceText.h"
#include "platform/Prompt.h"

namespace tavrin {

CDevicePathModel::OpenResult CDevicePathModel::Open(std::string& folder) {
  if (!Ready()) return OpenResult::NoLibrary;
  if (remoteApi_->GetDeviceStoragePath(folder) == 1) return OpenResult::Ready;
  ShowError(Text(kDevicePathNotReadId, true), kDeviceCaption);
  return OpenResult::Failed;
}

std::string CDevicePathModel::ItemPath(const std::vector<std::string>& textsBelowRoot) {
  std::string path;
  for (const auto& text : textsBelowRoot) path += "\\" + text;
  return path.empty() ? std::string("\\") : path;
}

std::vector<std::string> CDevicePathModel::ListSubFolders(const std::string& path) {
  if (!Ready()) return {};
  // The root already ends in a backslash; other paths gain one.
  return remoteApi_->ListDeviceFolders(path == "\\" ? path : path + "\\");
}

bool CDevicePathModel::Accept(const std::string& editText) {
  if (!Ready()) {
    ShowError(Text(kDevicePathNotStoredId, true), kDeviceCaption);
    return false;
  }
  remoteApi_->SetDeviceStoragePath(editText.substr(0, 259));
  remoteApi_ = nullptr;
  return true;
}

}  // namespace tavrin
