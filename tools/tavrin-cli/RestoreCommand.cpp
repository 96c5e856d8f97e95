#include <iostream>

#include "desktop/db/ConnectText.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {
const CommandDef kRestoreCommand = {
    "restore",
    {"BACKUP.pdb [--user USER] [--password-stdin]"},
    "a backup copy written back into the desktop table it was made from",
    "The desktop source is reopened from the source information stored in the backup copy, checked first. The user "
    "and password are used when the desktop source refuses the connection for want of a login.",
    {
        {"user", 'u', "USER", "the user name for a source that asks for a login"},
        {"password-stdin", 0, nullptr, "read the password from the first line of standard input"},
    },
    1,
    1,
};

int RunRestore(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kRestoreCommand, parsed, io)) return *done;
  const std::string& path = parsed.Positional()[0];
  CPdbTableFile backup;
  if (!backup.Open(path)) {
    io.Error(path + ": cannot be opened as a handheld database");
    return kExitFailure;
  }
  const SourceBlock block = backup.ReadSourceBlock();
  const SourceInformation& source = block.information;
  if (block.raw.empty() || !IsRestorableKind(source.kind)) {
    io.Error(kNotValidBackupText);
    return 1;
  }

  const auto user = parsed.Value("--user");
  std::string password;
  const bool passwordGiven = parsed.Has("--password-stdin");
  if (passwordGiven) {
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  }
  // The login the source asks for comes from the command line.
  LoginPrompt login = [&](std::string& typedUser, std::string& typedPassword) {
    if (!user && !passwordGiven) return false;
    typedUser = user.value_or("");
    typedPassword = password;
    return true;
  };

  CAppContext context;
  CRestoreSourceHost host(context);
  switch (ReopenBackupSource(host, source, login)) {
    case ReopenResult::Opened: break;
    case ReopenResult::NothingToOpen:
      io.Error("the desktop file of the backup copy is gone: " + GetConnectDatabasePath(source.sourceText));
      return 1;
    case ReopenResult::Failed:
      io.Error("Database Connection " + source.tableName + " Failed");
      return 1;
  }
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source);
  std::string closeError;
  const bool kept = host.CloseSource(&closeError);
  if (!outcome.restored) {
    io.Error(outcome.errorText);
    return 1;
  }
  if (!kept) {
    io.Error("the workbook could not be saved: " + closeError);
    return 1;
  }
  io.Out("restored " + std::to_string(outcome.rows) + " rows into " + source.tableName + "\n");
  return 0;
}

}  // namespace tavrin::cli
