#include "tools/tavrin-cli/ExportShared.h"

#include <unistd.h>

#include <iostream>

#include "desktop/app/core/Edition.h"
#include "desktop/app/core/ResourceStrings.h"

namespace tavrin::cli {
namespace {

// Exports of this many rows or more report their progress on stderr.
constexpr int32_t kProgressFromRows = 10000;
constexpr uint16_t kNoDatabaseNameMessageId = 1009;

}  // namespace

std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string self(path, static_cast<size_t>(length));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : self.substr(0, slash);
}

std::string Report(const std::string& text) {
  if (text.empty()) return text;
  return text.back() == '\n' ? text : text + "\n";
}

bool MakeExportContext(const ParsedArguments& parsed, const std::string& workingFolder, const char* usage,
                       CAppContext& context, CommandIo& io) {
  context.workingFolder = workingFolder;
  context.loadString = [workingFolder](uint16_t id, bool unescape) {
    return LoadResourceString(workingFolder, id, unescape);
  };
  if (const auto edition = parsed.Value("--edition")) {
    if (edition->size() != 1 || (*edition)[0] < '0' || (*edition)[0] > '4') {
      io.err += "option --edition takes a number from 0 to 4\n" + std::string(usage);
      return false;
    }
    context.edition = static_cast<uint8_t>((*edition)[0] - '0');
  } else {
    context.edition = ReadEdition(workingFolder);
  }
  return true;
}

std::optional<std::string> ExportDatabaseName(const ParsedArguments& parsed, const CAppContext& context,
                                              CommandIo& io) {
  std::string name = parsed.Value("--name").value_or(context.currentTableName);
  if (name.size() > kMaxDatabaseNameLength) name.resize(kMaxDatabaseNameLength);
  if (name.empty()) {
    io.err += Report(context.LoadString(kNoDatabaseNameMessageId, true));
    return std::nullopt;
  }
  return name;
}

int WriteTableDatabase(CTableReader& reader, const ParsedArguments& parsed, const std::string& name,
                       const CAppContext& context, const GenerationSource& source, CommandIo& io) {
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
  if (!GenerateDatabase(reader, output, name, context, source, hooks, report)) {
    io.err += Report(report.errorText);
    return 1;
  }
  io.out += "wrote " + output + ": " + std::to_string(report.recordCount) + " records, " +
            std::to_string(report.fieldCount) + " fields, source kind " + std::to_string(report.sourceKind) + "\n";
  return 0;
}

}  // namespace tavrin::cli
