#pragma once
// What the "Set Device Path" dialog knows and decides, without the dialog:
// the stored folder when it opens, the folder path of a tree item, the
// sub-folders listed when an item opens, and storing the chosen folder. The
// Qt dialog (CDevicePathDlg) draws the tree over it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/device/RemoteApi.h"

namespace tavrin {

class CDevicePathModel {
 public:
  using StringLoader = std::function<std::string(uint16_t id, bool unescape)>;

  // remoteApi may be null (no library); it is not owned.
  CDevicePathModel(CRemoteApi* remoteApi, StringLoader loadString)
      : remoteApi_(remoteApi), loadString_(std::move(loadString)) {}

  enum class OpenResult {
    NoLibrary,  // nothing more happens: an empty dialog
    Ready,      // folder holds the stored folder; list the device root
    Failed,     // the reason was shown; the dialog closes
  };
  OpenResult Open(std::string& folder);

  // The folder path of an item whose text and whose ancestors' texts below
  // the device root are given from the top down: "\" for the root itself,
  // "\My Documents\Databases" for {"My Documents", "Databases"}.
  static std::string ItemPath(const std::vector<std::string>& textsBelowRoot);
  // The sub-folders of a folder path (as ItemPath gives it).
  std::vector<std::string> ListSubFolders(const std::string& path);

  // OK with the edit's text: true when it was stored and the dialog closes;
  // otherwise the reason was shown and it stays.
  bool Accept(const std::string& editText);
  // Cancel: the dialog forgets the library.
  void Cancel() { remoteApi_ = nullptr; }

  std::string Text(uint16_t id, bool unescape) const { return loadString_ ? loadString_(id, unescape) : std::string(); }

 private:
  bool Ready() const { return remoteApi_ != nullptr && remoteApi_->IsLoaded(); }

  CRemoteApi* remoteApi_;
  StringLoader loadString_;
};

// Ids of the texts the dialog shows.
inline constexpr uint16_t kDevicePathTitleId = 801;
inline constexpr uint16_t kDevicePathLabelId = 802;
inline constexpr uint16_t kOkTextId = 10;
inline constexpr uint16_t kCancelTextId = 11;
inline constexpr uint16_t kDevicePathNotStoredId = 1022;
inline constexpr uint16_t kDevicePathNotReadId = 1023;

}  // namespace tavrin
