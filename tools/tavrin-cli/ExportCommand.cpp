#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "desktop/app/core/Edition.h"
#include "desktop/app/core/ResourceStrings.h"
#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {
namespace {

constexpr const char* kUsage =
    "usage: tavrin-cli export SOURCE (--table NAME | --sql QUERY) -o FILE.pdb [--name NAME] [--edition 0-4]\n"
    "                         [--user USER] [--password-stdin]\n"
    "SOURCE is a .mdb, .xls, .dbf, .txt or .csv file, or dsn:NAME for a named data source.\n";

// Exports of this many rows or more report their progress on stderr.
constexpr int32_t kProgressFromRows = 10000;
constexpr size_t kMaxNameLength = 31;

// The working folder of a command-line run is the folder tavrin-cli stands
// in (the stage folder, beside the edition library and Resources.rs).
std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string self(path, static_cast<size_t>(length));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : self.substr(0, slash);
}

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

// A message text: one line per line of the text, for a terminal.
std::string Report(const std::string& text) {
  if (text.empty()) return text;
  return text.back() == '\n' ? text : text + "\n";
}

}  // namespace

int RunExport(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  std::string error;
  OptionSpec spec;
  spec.flags = {"--password-stdin"};
  spec.valued = {"--table", "--sql", "--output", "--name", "--edition", "--user"};
  spec.shortNames = {{"-o", "--output"}};
  if (!parsed.Parse(arguments, spec, error) || parsed.Positional().size() != 1 || !parsed.Has("--output") ||
      (!parsed.Has("--table") && !parsed.Has("--sql"))) {
    io.err += (error.empty() ? std::string() : error + "\n") + kUsage;
    return 2;
  }
  const std::string workingFolder = ProgramFolder();
  auto res = [&](uint16_t id) { return LoadResourceString(workingFolder, id, true); };

  CAppContext context;
  context.workingFolder = workingFolder;
  context.loadString = [workingFolder](uint16_t id, bool unescape) {
    return LoadResourceString(workingFolder, id, unescape);
  };
  if (const auto edition = parsed.Value("--edition")) {
    if (edition->size() != 1 || (*edition)[0] < '0' || (*edition)[0] > '4') {
      io.err += "option --edition takes a number from 0 to 4\n" + std::string(kUsage);
      return 2;
    }
    context.edition = static_cast<uint8_t>((*edition)[0] - '0');
  } else {
    context.edition = ReadEdition(workingFolder);
  }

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
  if (table) context.currentTableName = table->substr(0, kMaxNameLength);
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

  std::string name = parsed.Value("--name").value_or(context.currentTableName);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  if (name.empty()) {
    io.err += Report(res(1009));
    return 1;
  }

  COdbcTableReader reader(context);
  if (!reader.Open(connection.GetConnectionHandle(), query)) {
    io.err += Report(reader.ReportStatementError());
    return 1;
  }

  GenerationSource generationSource;
  generationSource.sourceText = connection.GetConnectText();
  generationSource.isFoxProDataSource =
      fileType == kSourceNamedDataSource && COdbcConnection::IsFoxProDataSource(connection.GetConnectText());
  GenerationHooks hooks;
  hooks.showMessage = [&io](const std::string& text) { io.err += Report(text); };
  int32_t lastTenth = -1;
  if (reader.GetRowCount() >= kProgressFromRows) {
    hooks.progress = [&lastTenth](int32_t written, int32_t total) {
      const int32_t tenth = total > 0 ? static_cast<int32_t>(int64_t{written} * 10 / total) : 10;
      if (tenth == lastTenth) return;
      lastTenth = tenth;
      // Written at once (not collected in io) so that a long export shows it.
      std::cerr << "exported " << written << " of " << total << " rows\n" << std::flush;
    };
  }
  const std::string output = parsed.Value("--output").value_or("");
  GenerationReport report;
  const bool written = GenerateDatabase(reader, output, name, context, generationSource, hooks, report);
  reader.Close();
  connection.Disconnect();
  if (!written) {
    io.err += Report(report.errorText);
    return 1;
  }
  io.out += "wrote " + output + ": " + std::to_string(report.recordCount) + " records, " +
            std::to_string(report.fieldCount) + " fields, source kind " + std::to_string(report.sourceKind) + "\n";
  return 0;
}

}  // namespace tavrin::cli
