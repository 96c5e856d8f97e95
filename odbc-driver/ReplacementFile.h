#pragma once
// A new version of a table's file, written beside it under a private
// temporary name and then renamed over it, so that readers see the old file
// or the new one, never a part. The temporary name carries the writer's
// process id: a later writer that finds one whose process is gone (a killed
// writer) removes it.
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/TableProvider.h"

namespace tavrin {

class CReplacementFile {
 public:
  // Creates the temporary file beside `target` (exclusively, so that nothing
  // planted under that name, a symbolic link included, is ever written
  // through), writes `data` with the permissions `mode`, and syncs it.
  // nullptr with a message on failure; nothing is left behind.
  static std::unique_ptr<CReplacementFile> Write(const std::string& target, std::string_view data, mode_t mode,
                                                 std::string& error);
  // Removes the temporary file unless it replaced its target.
  ~CReplacementFile();
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  // Renames the temporary file over the target. The folder still has to be
  // synced (SyncFolder) for the rename to survive a power loss.
  bool Replace(std::string& error);
  const std::string& Target() const { return target_; }
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  CReplacementFile() = default;
  std::string target_, temporary_;
  bool replaced_ = false;
};

// New versions of a table's files: Commit puts them in place in the order
// given (a file that others point into goes first), then syncs their folder.
class CReplacementSet : public CPendingWrite {
 public:
  explicit CReplacementSet(std::vector<std::unique_ptr<CReplacementFile>> files) : files_(std::move(files)) {}
  bool Commit(std::string& error) override;

 private:
  std::vector<std::unique_ptr<CReplacementFile>> files_;
};

// Refuses a target that exists and is not a regular file (a symbolic link,
// a folder, a device): a replacement would silently cut the link or fail.
bool CheckReplaceable(const std::string& target, std::string& error);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// Syncs a folder, so that renames in it are on disk.
bool SyncFolder(const std::string& folder, std::string& error);

// True when `name` is one of our temporary names; `owner` gets the process
// id it names.
bool ParseReplacementName(std::string_view name, pid_t& owner);

// Removes, among the entries `names` of `folder`, our temporary files whose
// writer process no longer runs, and the fixed-name temporaries
// ("<file>.tavrin-tmp") of earlier versions that are older than a minute;
// only regular files of this user.
void RemoveStaleReplacements(const std::string& folder, const std::vector<std::string>& names);

}  // namespace tavrin
