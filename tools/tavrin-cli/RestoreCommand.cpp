/*
 * Writes a backup copy back into the desktop table named by the source information stored in it.
 * The backup supplies both the rows and that source information, while the host holds the reopened
 * source that the check, the restore and the close all work on. Reopening must come first and the
 * check must pass before the restore starts, because rows may change from then on. Status 0 needs
 * a successful restore and a successful close.
 */
#include "desktop/db/ConnectText.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/SourceReopen.h"

namespace tavrin::cli {
const CommandDef kRestoreCommand = {
    "restore",
    {"BACKUP.pdb [--user USER] [--password-stdin] [--without-rollback]"},
    "a backup copy written back into the desktop table it was made from",
    "The desktop source is reopened from the source information stored in the backup copy, checked first. The user "
    "and password are used when the desktop source refuses the connection for want of a login.",
    {
        {"user", 'u', "USER", "the user name for a source that asks for a login"},
        {"password-stdin", 0, nullptr, "read the password from the first line of standard input"},
        {"without-rollback", 0, nullptr,
         "write into a table whose source cannot undo a failed restore (its rows are then written back from a copy)"},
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
  // An empty raw block means the file carries no source information, so the kind is tested only
  // when there is one.
  if (block.raw.empty() || !IsRestorableKind(source.kind)) {
    io.Error(kNotValidBackupText);
    return kExitFailure;
  }

  // The context is declared before the host built on it and is therefore destroyed after it.
  CAppContext context;
  CRestoreSourceHost host(context);
  if (!ReopenForCommand(host, source, parsed, io)) return kExitFailure;
  // A source that takes no writes is refused, and one that cannot undo a
  // failed restore only with --without-rollback, before anything changes.
  const RestoreTargetCheck check = CheckBeforeRestore(host, source);
  if (!check.possible) {
    io.Error(check.refusal);
    return kExitFailure;
  }
  RestoreOptions options;
  options.withoutRollback = parsed.Has("--without-rollback");
  // A warning alone stops the command. With --without-rollback the same warning is passed over
  // without being printed.
  if (!check.warning.empty() && !options.withoutRollback) {
    io.Error(check.warning + "\nNothing was changed. Give --without-rollback to restore all the same.");
    return kExitFailure;
  }
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source, options);
  std::string closeError;
  // Closing comes before the outcome is examined, so the source is also closed after a failed
  // restore. If both fail, only the restore error is reported.
  const bool kept = host.CloseSource(&closeError);
  if (!outcome.restored) {
    io.Error(outcome.errorText);
    return kExitFailure;
  }
  if (!kept) {
    io.Error("the workbook could not be saved: " + closeError);
    return kExitFailure;
  }
  io.Out("restored " + std::to_string(outcome.rows) + " rows into " + source.tableName + "\n");
  return 0;
}

}  // namespace tavrin::cli
