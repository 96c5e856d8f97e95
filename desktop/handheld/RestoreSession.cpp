#include "desktop/handheld/RestoreSession.h"

#include <sys/stat.h>

#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreIntoWorkbook.h"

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

// A value that goes into the connection text of the program's own data
// source: a semicolon would end it and start a key of the stored text's
// choosing (a driver, say).
bool FitsConnectText(const std::string& value) {
  return value.find(';') == std::string::npos && value.find('\0') == std::string::npos;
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

ReopenResult ReopenBackupSource(IRestoreHost& host, const SourceInformation& source, const LoginPrompt& login) {
  const std::string& text = source.sourceText;
  if (IsWorkbookPathConnect(text)) {
    std::string error;
    return host.OpenSource(text, "", "", kSourceExcelWorkbook, error) ? ReopenResult::Opened : ReopenResult::Failed;
  }
  if (source.kind == kSourceKindDbase || UsesOwnDataSource(text)) {
    const std::string path = GetConnectDatabasePath(text);
    const std::string user = GetConnectUser(text);
    if (!FitsConnectText(path) || !FitsConnectText(user)) return ReopenResult::Failed;
    if (source.kind != kSourceKindDbase && !Exists(path)) return ReopenResult::NothingToOpen;
    uint8_t kind = kSourceDbase;
    if (source.kind != kSourceKindDbase) {
      kind = GetFileTypeFromExtension(GetConnectExtension(text));
      // A folder source: its connection text names the folder, whose last
      // letters say nothing of the kind.
      if (IsFolder(path)) kind = FolderKindForTable(source.tableName);
    }
    return OpenWithLogin(host, path, user, GetConnectPassword(text), kind, login)
               ? ReopenResult::Opened
               : ReopenResult::Failed;
  }
  return OpenWithLogin(host, text, "", "", kSourceNamedDataSource, login) ? ReopenResult::Opened
                                                                          : ReopenResult::Failed;
}

std::string CurrentContentQuery(IRestoreHost& host, const SourceInformation& source) {
  if (host.SourceIsExcel()) return source.tableName;
  const std::string quoted = QuotedTableName(host.Connection(), source.tableName);
  return quoted.empty() ? std::string() : "Select * from " + quoted;
}

bool IsRestorableKind(uint16_t kind) { return kind == kSourceKindPlain || kind == kSourceKindDbase; }

RestoreOutcome RestoreBackupInto(IRestoreHost& host, CPdbTableFile& backup, const SourceInformation& source) {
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
  return RestoreIntoTable(backup, host.Connection(), source.tableName);
}

}  // namespace tavrin
