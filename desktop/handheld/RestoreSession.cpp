#include "desktop/handheld/RestoreSession.h"

#include <sys/stat.h>

#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreIntoWorkbook.h"
#include "desktop/handheld/StoredSource.h"

namespace tavrin {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The kind of a folder source: text tables carry their file's extension in
// their name, dBase tables do not.
uint8_t FolderKindForTable(const std::string& table) {
  if (table.size() > 4 && table[table.size() - 4] == '.') {
    const uint8_t kind = GetFileTypeFromExtension(table.substr(table.size() - 3));
    if (kind == kSourceText || kind == kSourceCsv) return kind;
  }
  return kSourceDbase;
}

// Opens location as kind, with one login prompt when the source asks for a
// login.
bool OpenWithLogin(IRestoreHost& host, const std::string& location, const std::string& user,
                   const std::string& password, uint8_t kind, const LoginPrompt& login) {
  std::string error;
  if (host.OpenSource(location, user, password, kind, error)) return true;
  if (!host.ConnectFailedForLogin() || !login) return false;
  std::string typedUser;
  std::string typedPassword;
  if (!login(typedUser, typedPassword)) return false;
  return host.OpenSource(location, typedUser, typedPassword, kind, error);
}

}  // namespace

ReopenResult ReopenBackupSource(IRestoreHost& host, const SourceInformation& source, const LoginPrompt& login,
                                std::string* errorText) {
  StoredSource stored;
  std::string refusal;
  if (!ParseStoredSource(source, stored, refusal)) {
    // As a failed open does: what was open before is closed, so a restore
    // that follows cannot write into another source's table.
    host.CloseSource(nullptr);
    if (errorText) *errorText = refusal;
    return ReopenResult::Refused;
  }
  switch (stored.form) {
    case StoredSource::Form::Workbook: {
      // A workbook that cannot be opened for writing says why (open in
      // another office, damaged, protected by a password); without a reason
      // (no office: the office start has told the user) it simply failed.
      std::string error;
      if (host.OpenSource(stored.location, "", "", kSourceExcelWorkbook, error)) return ReopenResult::Opened;
      if (error.empty()) return ReopenResult::Failed;
      if (errorText) *errorText = error;
      return ReopenResult::Refused;
    }
    case StoredSource::Form::DesktopFile: {
      const std::string& path = stored.location;
      if (source.kind != kSourceKindDbase && !Exists(path)) return ReopenResult::NothingToOpen;
      uint8_t kind = kSourceDbase;
      if (source.kind != kSourceKindDbase) {
        kind = GetFileTypeFromExtension(GetConnectExtension(source.sourceText));
        // A folder source: its connection text names the folder, whose last
        // letters say nothing of the kind.
        if (IsFolder(path)) kind = FolderKindForTable(source.tableName);
      }
      return OpenWithLogin(host, path, stored.user, "", kind, login) ? ReopenResult::Opened : ReopenResult::Failed;
    }
    case StoredSource::Form::NamedDataSource: break;
  }
  return OpenWithLogin(host, stored.location, "", "", kSourceNamedDataSource, login) ? ReopenResult::Opened
                                                                                     : ReopenResult::Failed;
}

std::string CurrentContentQuery(IRestoreHost& host, const SourceInformation& source) {
  if (host.SourceIsExcel()) return source.tableName;
  const std::string quoted = QuotedTableName(host.Connection(), source.tableName);
  return quoted.empty() ? std::string() : "Select * from " + quoted;
}

bool IsRestorableKind(uint16_t kind) { return kind == kSourceKindPlain || kind == kSourceKindDbase; }

RestoreTargetCheck CheckBeforeRestore(IRestoreHost& host, const SourceInformation& source) {
  if (!host.SourceOpen() || host.SourceIsExcel()) return RestoreTargetCheck{};
  return CheckRestoreIntoTable(host.Connection(), source.tableName);
}

RestoreOutcome RestoreBackupInto(IRestoreHost& host, CPdbTableFile& backup, const SourceInformation& source,
                                 const RestoreOptions& options) {
  RestoreOutcome outcome;
  if (!backup.IsOpenFlag() || !IsRestorableKind(source.kind)) {
    outcome.errorText = kNotValidBackupText;
    return outcome;
  }
  if (!host.SourceOpen()) {
    outcome.errorText = "The desktop database of the backup copy is not open; nothing was restored.";
    return outcome;
  }
  host.ReleaseContents();
  if (host.SourceIsExcel()) {
    CExcelWorkbook* workbook = host.Workbook();
    if (workbook == nullptr) {
      outcome.errorText = "The workbook is not open; nothing was written.";
      return outcome;
    }
    return RestoreIntoWorkbook(*workbook, backup, source.tableName);
  }
  return RestoreIntoTable(backup, host.Connection(), source.tableName, options);
}

}  // namespace tavrin
