#pragma once
// The office lock file of a workbook (".~lock.NAME#" beside it), as office
// applications write it while they have the workbook open for editing:
// "full name,user,host,date,profile;" with ',', ';' and '\' escaped by '\'.
// A workbook opened for writing takes the lock first, so no other office
// writes it at the same time and this program writes nothing into a
// workbook another one has open.
#include <string>

namespace tavrin {

struct WorkbookLockOwner {
  std::string fullName;
  std::string user;
  std::string host;
  std::string date;
};

// ".~lock." + file name + "#" in the workbook's folder.
std::string WorkbookLockPath(const std::string& workbookPath);

// The fields of a lock file's text; false when it holds none.
bool ParseWorkbookLock(const std::string& text, WorkbookLockOwner& owner);

// "The workbook NAME is open in another office application (by ...)".
std::string LockedWorkbookText(const std::string& workbookPath, const WorkbookLockOwner& owner, bool ownerKnown);

class CWorkbookLock {
 public:
  enum class Result {
    Taken,          // the lock file is ours until Release
    HeldByOther,    // another application holds it (owner tells who)
    NotPossible,    // the folder takes no file: nothing is locked
  };
  CWorkbookLock() = default;
  ~CWorkbookLock() { Release(); }
  CWorkbookLock(const CWorkbookLock&) = delete;
  CWorkbookLock& operator=(const CWorkbookLock&) = delete;

  // Creates the lock file exclusively. A lock this program left behind in
  // a process that has ended (same host) is taken over.
  Result Take(const std::string& workbookPath, WorkbookLockOwner& owner, bool& ownerKnown);
  // Removes the lock file when it is still the one this object wrote.
  void Release();

 private:
  std::string path_;
  std::string written_;
};

}  // namespace tavrin
