#pragma once
// The steps of a restore that do not depend on a window: reopening the
// desktop source a backup copy was made from, the query of that source's
// current content, and writing the backup back into it. The restore dialog
// and tavrin-cli both run them against the application's source objects,
// reached through IRestoreHost.
#include <cstdint>
#include <functional>
#include <string>

#include "desktop/handheld/RestoreIntoTable.h"
#include "desktop/handheld/SourceBlock.h"

namespace tavrin {

class CExcelWorkbook;
class COdbcConnection;
class CPdbTableFile;
class CTableReader;

// Shown when a backup copy cannot be written back (none loaded, or made
// from a query rather than a whole table).
inline constexpr const char* kNotValidBackupText = "Not a Valid Backup Connection";

// What the restore needs of the application: its one desktop source.
class IRestoreHost {
 public:
  virtual ~IRestoreHost() = default;
  // Closes the current source, then opens source (a file path, a folder, a
  // data source name or a workbook path) as kind. False with the report in
  // errorText when it cannot be opened. A workbook is opened writable.
  virtual bool OpenSource(const std::string& source, const std::string& user, const std::string& password,
                          uint8_t kind, std::string& errorText) = 0;
  // Closes whatever is open. False when a workbook could not be saved
  // (errorText, when given, says why).
  virtual bool CloseSource(std::string* errorText) = 0;
  virtual bool SourceOpen() const = 0;
  virtual bool SourceIsExcel() const = 0;
  // After a failed OpenSource: whether a user name and password may help.
  virtual bool ConnectFailedForLogin() = 0;
  // Runs the query (for a workbook: selects the sheet of that name).
  virtual bool FetchContents(const std::string& query, std::string* errorText) = 0;
  // The reader of the last successful fetch, or none.
  virtual CTableReader* GetActiveReader() = 0;
  // Lets go of the rows of the last fetch, so the table can be written.
  virtual void ReleaseContents() = 0;
  virtual COdbcConnection& Connection() = 0;
  // The open workbook, or none.
  virtual CExcelWorkbook* Workbook() = 0;
};

// Asks for a user name and a password; false when the user cancelled.
using LoginPrompt = std::function<bool(std::string& user, std::string& password)>;

enum class ReopenResult {
  Opened,         // the source is open
  NothingToOpen,  // the desktop file is gone: nothing is said
  Failed,         // refused (also after the login prompt, or cancelled there)
  // The backup's source text is malformed or hostile, or the workbook cannot
  // be opened for writing (open in another office, damaged, protected):
  // nothing was opened, errorText says why.
  Refused,
};

// Reopens the source of a backup's source information: a workbook by its
// path; a file or folder that went through the program's own data source by
// the path or folder in the connection text (a folder's kind follows the
// table name: a .txt or .csv table is a text folder, any other a dBase
// folder); a named data source by its name. On a refusal that asks for a
// login, login is asked once and the open tried once more. The source text
// is checked first (ParseStoredSource): a text that is not exactly a form
// this program writes gives Refused, with the reason in errorText when
// given, and nothing is opened. So does a workbook the office cannot open
// for writing, with the office's reason.
ReopenResult ReopenBackupSource(IRestoreHost& host, const SourceInformation& source, const LoginPrompt& login,
                                std::string* errorText = nullptr);

// The query of the table's current content on the reopened source: the
// sheet name for a workbook, else "Select * from " and the quoted table
// name. Empty when the name cannot be quoted.
std::string CurrentContentQuery(IRestoreHost& host, const SourceInformation& source);

// Whether a backup of that source kind can be written back: a plain
// select-all of a whole table (4) or of a dBase file opened by path (7).
bool IsRestorableKind(uint16_t kind);

// What the user must hear before the restore question, asked of the open
// source without changing anything: that it cannot be written at all
// (refusal: say so and do not ask), or that it cannot undo a failed
// restore (warning: add it to the question, and pass
// RestoreOptions::withoutRollback when the user agrees).
RestoreTargetCheck CheckBeforeRestore(IRestoreHost& host, const SourceInformation& source);

// Writes the backup back into the open source: into the sheet of a
// workbook, or as the new rows of the table. Refused with
// kNotValidBackupText for another source kind.
RestoreOutcome RestoreBackupInto(IRestoreHost& host, CPdbTableFile& backup, const SourceInformation& source,
                                 const RestoreOptions& options = {});

}  // namespace tavrin
