/*
 * Exports one table or query result from a desktop source into a handheld database. RunExport
 * parses the command line and hands over to RunParsedExport, which can also be given a password
 * already in hand. That function settles the options, the context and the database name, then the
 * source, and only then connects, obtains the query and opens a reader on it. WriteTableDatabase
 * takes the rows from that reader and runs the optional check over the same connection, so both
 * stay open until it returns. Sheet exports branch off early to RunAutomationExport.
 */
#include <sys/stat.h>

#include <cctype>

#include "desktop/app/core/ResourceStrings.h"
#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/ExportShared.h"
#include "tools/tavrin-cli/FidelityReport.h"
#include "tools/tavrin-cli/SourceReopen.h"

namespace tavrin::cli {

// The long option names here are the ones RunParsedExport and its helpers look up with two dashes
// in front, so a renamed option must change in both places. The edition range in the help matches
// the test in MakeContext.
const CommandDef kExportCommand = {
    "export",
    {"SOURCE (--table NAME | --sql QUERY) -o FILE [--name NAME] [--edition 0-4] [--user USER] [--password-stdin] "
     "[--check]",
     "FILE.xls --automation --table SHEET -o FILE [--name NAME] [--edition 0-4]"},
    "a desktop table or query result as a handheld table database",
    "SOURCE is a .mdb, .xls, .dbf, .txt or .csv file (a .dbf, .txt or .csv file is opened by its folder), or "
    "dsn:NAME for a named ODBC data source. --table alone exports the table as the main window does when the "
    "table is ticked with all its fields; --sql runs the query as typed (a --table beside it names the table).\n"
    "The database is named by --name, else by the table, else by the output file's base name; at most 31 "
    "characters are kept, and a name holding '/', '..' or a control character is refused.\n"
    "--automation reads the sheet through the spreadsheet application, as it displays it; the office plugin is "
    "taken from beside tavrin-cli, or from $TAVRIN_OFFICE_PLUGIN (a file or folder).\n"
    "With --check the written file is read back and every cell compared with the row the source delivered; the "
    "differences are listed by row and field with their reason and the exit status is 3 when there are any.",
    {
        {"table", 't', "NAME", "the table (or sheet) to export"},
        {"sql", 0, "QUERY", "the query to run, beginning with SELECT"},
        {"output", 'o', "FILE", "the handheld database to write; - writes it to standard output"},
        {"name", 'n', "NAME", "the database name"},
        {"edition", 'e', "N", "the edition to write for: 0 Windows Mobile, 1 Palm, 2 Nokia S60, 3 file only, "
                              "4 BlackBerry (default: the edition library beside tavrin-cli)"},
        {"user", 'u', "USER", "the user name for a source that asks for a login"},
        {"password-stdin", 0, nullptr, "read the password from the first line of standard input"},
        {"automation", 0, nullptr, "read a workbook's sheet through the spreadsheet application"},
        {"check", 0, nullptr, "read the file back and compare every cell with the source (exit status 3 when any "
                              "differs)"},
    },
    1,
    1,
};

namespace {

// Returns the text after the last dot, without the dot. A dot before the last slash belongs to a
// folder: "data/people.csv" gives "csv", while "data.d/people" gives nothing.
std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// What the Preview checks before it runs a query: not empty, and beginning
// with SELECT once spaces are removed and letters upper-cased.
bool BeginsWithSelect(const std::string& query) {
  // Only the space character is dropped, so " sel ect *" passes while a query that starts with a
  // tab or a line break does not. The cast to unsigned char is needed because toupper is undefined
  // for negative values.
  std::string squeezed;
  for (char c : query) {
    if (c != ' ') squeezed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return squeezed.rfind("SELECT", 0) == 0;
}

// The query the main window composes when the table is ticked with all its
// fields (every field ticked gives the same select list as none listed).
std::string TableQuery(const COdbcConnection& connection, const std::string& table) {
  // The quoting of names is asked of the connection, which is why the query is composed after
  // connecting.
  return ComposeQuery({{table, true}}, {}, {}, {}, NameQuotingOf(connection));
}

}  // namespace

int RunExport(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kExportCommand, parsed, io)) return *done;
  // No password is passed on, so one is read from standard input if --password-stdin was given and
  // is otherwise empty.
  return RunParsedExport(parsed, std::nullopt, io);
}

int RunParsedExport(const ParsedArguments& parsed, const std::optional<std::string>& givenPassword, CommandIo& io) {
  if (!parsed.Has("--output")) return UsageError(kExportCommand, "option '--output' (-o FILE) is needed", io);
  if (parsed.Has("--automation")) {
    // A sheet is read whole: there is no query, and a workbook asks for no login.
    if (parsed.Has("--sql") || parsed.Has("--user") || parsed.Has("--password-stdin") || parsed.Has("--check")) {
      return UsageError(kExportCommand, "option '--automation' takes a sheet (--table), not --sql, --user, "
                                        "--password-stdin or --check", io);
    }
    if (!parsed.Has("--table")) return UsageError(kExportCommand, "option '--automation' needs --table SHEET", io);
    return RunAutomationExport(parsed, io);
  }
  if (!parsed.Has("--table") && !parsed.Has("--sql")) {
    return UsageError(kExportCommand, "say what to export: --table NAME or --sql QUERY", io);
  }
  const std::string workingFolder = ProgramFolder();
  auto res = [&](uint16_t id) { return LoadResourceString(workingFolder, id, true); };

  CAppContext context;
  // A bad edition text is the one reason for false here, hence the usage error.
  if (!MakeContext(parsed.Value("--edition"), workingFolder, context)) {
    return UsageError(kExportCommand, "option '--edition' takes a number from 0 to 4", io);
  }

  // The name is checked before anything is connected or written.
  const auto table = parsed.Value("--table");
  // The shortened name serves for naming the database. The query further down uses the full text
  // of --table, so a table name of 40 characters is still looked up whole while 31 are kept here.
  // This must precede ExportDatabaseName, which falls back on this field.
  if (table) context.currentTableName = table->substr(0, kMaxDatabaseNameLength);
  const std::optional<std::string> name = ExportDatabaseName(parsed, context, io);
  if (!name) return kExitFailure;

  // The source: a named data source, or a file whose extension picks the
  // kind exactly as Browse does (folder sources are opened by their folder).
  const std::string& source = parsed.Positional()[0];
  uint8_t fileType = kSourceNamedDataSource;
  std::string location;
  // Searching backwards from position 0 tests for a prefix: "dsn:Sales" leaves "Sales" as the
  // location, and neither the extension nor the file test applies.
  if (source.rfind("dsn:", 0) == 0) {
    location = source.substr(4);
  } else {
    fileType = GetFileTypeFromExtension(Extension(source));
    if (fileType == kSourceUnknownExtension) {
      io.Error(res(1004));
      return kExitFailure;
    }
    // A pipe or a device named like a desktop file would block the read.
    struct stat info {};
    // A path that stat cannot find passes on, leaving the connection attempt to deal with it.
    // Links are followed, so a link to a regular file is accepted.
    if (::stat(source.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      io.Error(source + " is not a regular file; only regular files can be exported.");
      return kExitFailure;
    }
    // The comparison relies on the numeric order of the source constants: kinds from kSourceDbase
    // upwards are opened by their folder, those below by the file itself. An empty folder becomes
    // the current one.
    location = fileType >= kSourceDbase ? GetFolderOfPath(source) : source;
    if (location.empty()) location = ".";
    context.sourceIsDbase = fileType == kSourceDbase ? 1 : 0;
  }

  std::string user = parsed.Value("--user").value_or("");
  // A password from the caller wins, and standard input is then left unread even with
  // --password-stdin.
  const std::string password =
      givenPassword ? *givenPassword : parsed.Has("--password-stdin") ? ReadPasswordLine() : std::string();

  COdbcConnection connection(context);
  std::string connectError;
  if (!connection.Connect(kOwnDataSourceName, fileType, location, user, password, &connectError)) {
    io.Error(connectError);
    return kExitFailure;
  }

  // The query: --table alone is what ticking that table gives; --sql is
  // taken as typed, and a --table beside it only names the table.
  const std::string query = parsed.Value("--sql").value_or(table ? TableQuery(connection, *table) : std::string());
  context.currentSql = query;
  // An empty query would fail the SELECT test too; catching it first gives it a message of its
  // own.
  if (query.empty()) {
    io.Error(res(1007));
    return kExitFailure;
  }
  if (!BeginsWithSelect(query)) {
    io.Error(res(1006));
    return kExitFailure;
  }

  COdbcTableReader reader(context);
  if (!reader.Open(connection.GetConnectionHandle(), query)) {
    io.Error(reader.ReportStatementError());
    return kExitFailure;
  }

  GenerationSource generationSource;
  generationSource.sourceText = connection.GetConnectText();
  // The connect text is examined for named data sources alone; for a file source the flag is false
  // whatever the text says.
  generationSource.isFoxProDataSource =
      fileType == kSourceNamedDataSource && COdbcConnection::IsFoxProDataSource(connection.GetConnectText());
  ExportCheck check;
  if (parsed.Has("--check")) {
    // The lambda holds the reader, connection and query by reference, so it may run only while
    // they are alive and open. Rows that the reader cannot select are reported to the comparison
    // as unreadable. Without --check the function stays empty and no comparison is made.
    check = [&](const std::string& path, CommandIo& checkIo, bool toStandardOutput) {
      FidelityOptions options;
      options.rowUnreadable = [&reader](int32_t row) { return !reader.SelectRow(row); };
      return ReportFidelity(connection.GetConnectionHandle(), query, path, options, checkIo, toStandardOutput);
    };
  }
  const int code = WriteTableDatabase(reader, parsed, *name, context, generationSource, io, check);
  // Any check has already run inside WriteTableDatabase. The reader works on the connection's
  // handle, so it is closed before the connection goes.
  reader.Close();
  connection.Disconnect();
  return code;
}

}  // namespace tavrin::cli
