#include <cctype>
#include <iostream>

#include "desktop/app/core/ResourceStrings.h"
#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/ExportShared.h"

namespace tavrin::cli {
namespace {

constexpr const char* kUsage =
    "usage: tavrin-cli export SOURCE (--table NAME | --sql QUERY) -o FILE.pdb [--name NAME] [--edition 0-4]\n"
    "                         [--user USER] [--password-stdin]\n"
    "       tavrin-cli export FILE.xls --automation --table SHEET -o FILE.pdb [--name NAME] [--edition 0-4]\n"
    "SOURCE is a .mdb, .xls, .dbf, .txt or .csv file, or dsn:NAME for a named data source.\n"
    "--automation reads the sheet through the spreadsheet application, as it displays it; the\n"
    "office plugin is taken from beside tavrin-cli, or from $TAVRIN_OFFICE_PLUGIN (a file or folder).\n";

std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// What the Preview checks before it runs a query: not empty, and beginning
// with SELECT once spaces are removed and letters upper-cased.
bool BeginsWithSelect(const std::string& query) {
  std::string squeezed;
  for (char c : query) {
    if (c != ' ') squeezed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return squeezed.rfind("SELECT", 0) == 0;
}

}  // namespace

int RunExport(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  std::string error;
  OptionSpec spec;
  spec.flags = {"--password-stdin", "--automation"};
  spec.valued = {"--table", "--sql", "--output", "--name", "--edition", "--user"};
  spec.shortNames = {{"-o", "--output"}};
  if (!parsed.Parse(arguments, spec, error) || parsed.Positional().size() != 1 || !parsed.Has("--output")) {
    io.err += (error.empty() ? std::string() : error + "\n") + kUsage;
    return 2;
  }
  if (parsed.Has("--automation")) {
    // A sheet is read whole: there is no query, and a workbook asks for no login.
    if (parsed.Has("--sql") || parsed.Has("--user") || parsed.Has("--password-stdin")) {
      io.err += "option --automation takes a sheet (--table), not --sql, --user or --password-stdin\n" +
                std::string(kUsage);
      return 2;
    }
    if (!parsed.Has("--table")) {
      io.err += "option --automation needs --table SHEET\n" + std::string(kUsage);
      return 2;
    }
    return RunAutomationExport(parsed, io, kUsage);
  }
  if (!parsed.Has("--table") && !parsed.Has("--sql")) {
    io.err += kUsage;
    return 2;
  }
  const std::string workingFolder = ProgramFolder();
  auto res = [&](uint16_t id) { return LoadResourceString(workingFolder, id, true); };

  CAppContext context;
  if (!MakeExportContext(parsed, workingFolder, kUsage, context, io)) return 2;

  // The source: a named data source, or a file whose extension picks the
  // kind exactly as Browse does (folder sources are opened by their folder).
  const std::string& source = parsed.Positional()[0];
  uint8_t fileType = kSourceNamedDataSource;
  std::string location;
  if (source.rfind("dsn:", 0) == 0) {
    location = source.substr(4);
  } else {
    fileType = GetFileTypeFromExtension(Extension(source));
    if (fileType == kSourceUnknownExtension) {
      io.err += Report(res(1004));
      return 1;
    }
    location = fileType >= kSourceDbase ? GetFolderOfPath(source) : source;
    if (location.empty()) location = ".";
    context.sourceIsDbase = fileType == kSourceDbase ? 1 : 0;
  }

  std::string user = parsed.Value("--user").value_or("");
  std::string password;
  if (parsed.Has("--password-stdin")) {
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  }

  COdbcConnection connection(context);
  std::string connectError;
  if (!connection.Connect(kOwnDataSourceName, fileType, location, user, password, &connectError)) {
    io.err += Report(connectError);
    return 1;
  }

  // The query: --table alone is what ticking that table gives; --sql is
  // taken as typed, and a --table beside it only names the table.
  const auto table = parsed.Value("--table");
  if (table) context.currentTableName = table->substr(0, kMaxDatabaseNameLength);
  std::string query;
  if (const auto sql = parsed.Value("--sql")) {
    query = *sql;
  } else {
    const bool quote = UseDoubleQuotes(connection);
    query = "Select * from " + (quote ? "\"" + *table + "\"" : *table);
  }
  context.currentSql = query;
  if (query.empty()) {
    io.err += Report(res(1007));
    return 1;
  }
  if (!BeginsWithSelect(query)) {
    io.err += Report(res(1006));
    return 1;
  }

  const std::optional<std::string> name = ExportDatabaseName(parsed, context, io);
  if (!name) return 1;

  COdbcTableReader reader(context);
  if (!reader.Open(connection.GetConnectionHandle(), query)) {
    io.err += Report(reader.ReportStatementError());
    return 1;
  }

  GenerationSource generationSource;
  generationSource.sourceText = connection.GetConnectText();
  generationSource.isFoxProDataSource =
      fileType == kSourceNamedDataSource && COdbcConnection::IsFoxProDataSource(connection.GetConnectText());
  const int code = WriteTableDatabase(reader, parsed, *name, context, generationSource, io);
  reader.Close();
  connection.Disconnect();
  return code;
}

}  // namespace tavrin::cli
