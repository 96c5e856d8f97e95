#pragma once
// A file written in full before it takes the place of its target, so that a
// reader (or the handheld software) sees the old file or the new one, never a
// part. It is written beside the target under a private name,
// ".<name>.tavrin-<pid>-XXXXXX", created exclusively (nothing planted under
// that name, a symbolic link included, is ever written through), synced with
// its folder, then renamed over the target. A writer that is killed part-way
// leaves its temporary file behind; the next writer into that folder removes
// those whose process has ended. The desktop-file driver names its own
// temporary files the same way.
#include <string>
#include <string_view>
#include <utility>

#include "container/File.h"

namespace tavrin {

class CReplacingFile {
 public:
  explicit CReplacingFile(std::string target) : target_(std::move(target)) {}
  // Removes the temporary file unless Commit replaced the target with it.
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Removes stale temporary files of the folder, then creates the temporary
  // file, with the permissions of the regular file it replaces or those of a
  // new file. False with a message on failure.
  bool Create(std::string& errorText);
  // The open temporary file (after Create).
  CFile& File() { return file_; }
  const std::string& TemporaryPath() const { return temporary_; }
  // Syncs the file, renames it over the target, then syncs the folder. False
  // with a message when the file could not be written or renamed; the target
  // is then as it was.
  bool Commit(std::string& errorText);

 private:
  std::string target_;
  std::string temporary_;
  CFile file_;
};

// True when name is a temporary file name of the form above; owner is the
// process id it carries.
bool ParseTemporaryName(std::string_view name, long& owner);

// Removes from folder the temporary files of that form whose process no
// longer runs (regular files owned by this user only).
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace tavrin
