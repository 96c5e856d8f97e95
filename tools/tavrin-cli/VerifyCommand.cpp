/*
 * Compares a table database with the desktop table it came from. The stored source information
 * decides whether that is possible, then is used to reopen the source and to build the query that
 * reads the table again. The comparison gets the open connection, the query and the path of the
 * file. The checks run from cheap to costly, so a file that cannot be verified is refused before
 * any connection is made.
 */
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreSession.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/ExportShared.h"
#include "tools/tavrin-cli/FidelityReport.h"
#include "tools/tavrin-cli/SourceReopen.h"

namespace tavrin::cli {

const CommandDef kVerifyCommand = {
    "verify",
    {"FILE.pdb [--user USER] [--password-stdin]"},
    "compares a table database with the desktop table it was made from",
    "The desktop source named by the file's source information is reopened as restore reopens it (the stored "
    "text is checked first), the whole table is read again and every cell compared with the file under the "
    "handheld's value rules, as export --check does. Only a file made from a whole table can be verified (source "
    "kinds 1, 4, 5, 6 and 7); a query's rows cannot be read again.",
    {
        {"user", 'u', "USER", "the user name for a source that asks for a login"},
        {"password-stdin", 0, nullptr, "read the password from the first line of standard input"},
    },
    1,
    1,
};

namespace {

// The kinds whose rows are a whole table, read again by its select-all.
bool IsWholeTableKind(uint16_t kind) {
  // A kind left out here is reported to the user as made from a query, so a new whole-table kind
  // must be added to this list.
  return kind == kSourceKindUnsupportedColumn || kind == kSourceKindPlain || kind == kSourceKindOwnExcel ||
         kind == kSourceKindFoxPro || kind == kSourceKindDbase;
}

}  // namespace

int RunVerify(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kVerifyCommand, parsed, io)) return *done;
  const std::string& path = parsed.Positional()[0];
  CPdbTableFile file;
  if (!file.Open(path)) {
    io.Error(path + ": cannot be opened as a handheld database");
    return kExitFailure;
  }
  const SourceBlock block = file.ReadSourceBlock();
  // A reference into block, which therefore has to live until the end of the function.
  const SourceInformation& source = block.information;
  // Tested before the kind, since without a stored block the kind says nothing about the file.
  if (block.raw.empty()) {
    io.Error(path + ": the file names no source to compare it with");
    return kExitFailure;
  }
  if (!IsWholeTableKind(source.kind)) {
    io.Error(path + ": the file was made from a query (source kind " + std::to_string(source.kind) +
             "), whose rows cannot be read again; only a whole table can be verified");
    return kExitFailure;
  }
  // The reader is no longer needed: what follows uses the local block and hands the comparison the
  // path, not this object.
  file.Close();

  CAppContext context;
  CRestoreSourceHost host(context);
  if (!ReopenForCommand(host, source, parsed, io)) return kExitFailure;
  // This can be asked only after reopening. The comparison below works through a database
  // connection handle, so a sheet read through the application is turned away.
  if (host.SourceIsExcel()) {
    io.Error(path + ": a sheet read through the spreadsheet application cannot be verified");
    return kExitFailure;
  }
  const std::string query = CurrentContentQuery(host, source);
  // An empty query means that none could be built from the stored table name.
  if (query.empty()) {
    io.Error(path + ": the stored table name cannot be used in a query: " + source.tableName);
    return kExitFailure;
  }
  // The result of the comparison becomes the exit status of the command.
  return ReportFidelity(host.Connection().GetConnectionHandle(), query, path, {}, io, false);
}

}  // namespace tavrin::cli
