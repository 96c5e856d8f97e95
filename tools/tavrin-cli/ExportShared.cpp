/*
 * Holds the steps both forms of export share: building the context, choosing the database name and
 * writing the file. MakeContext comes first, since naming takes its table name and message texts
 * from the context, and the name is then passed to WriteTableDatabase. Output meant for standard
 * output is generated in a scratch file and copied afterwards, so the writer and the check both
 * work on a real path.
 */
#include "tools/tavrin-cli/ExportShared.h"

#include <unistd.h>

#include "desktop/app/core/Edition.h"
#include "desktop/app/core/ResourceStrings.h"
#include "desktop/handheld/DatabaseName.h"
#include "platform/Paths.h"
#include "tools/tavrin-cli/StdStreams.h"

namespace tavrin::cli {
namespace {

constexpr uint16_t kNoDatabaseNameMessageId = 1009;

// "people" for "out/people.pdb"; empty for standard output.
std::string OutputBaseName(const std::string& output) {
  if (output.empty() || output == kStandardStream) return {};
  const size_t slash = output.rfind('/');
  std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A leading dot is not taken for an extension: ".pdb" stays whole, while "a.b.pdb" becomes
  // "a.b".
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

}  // namespace

// The inner call needs its tavrin:: qualifier; unqualified, it would find this function and
// recurse without end.
std::string ProgramFolder() {
  // The command line's files lie beside it; "." when the link cannot be read.
  const std::string folder = tavrin::ProgramFolder();
  return folder.empty() ? std::string(".") : folder;
}

bool MakeContext(const std::optional<std::string>& edition, const std::string& workingFolder, CAppContext& context) {
  context.workingFolder = workingFolder;
  // The folder is captured by copy, so the loader does not depend on the caller's string staying
  // alive.
  context.loadString = [workingFolder](uint16_t id, bool unescape) {
    return LoadResourceString(workingFolder, id, unescape);
  };
  if (edition) {
    // Exactly one digit is accepted: "3" gives 3, while "", "5" and "12" are refused. On refusal
    // the folder and the loader are already set in the context.
    if (edition->size() != 1 || (*edition)[0] < '0' || (*edition)[0] > '4') return false;
    context.edition = static_cast<uint8_t>((*edition)[0] - '0');
  } else {
    context.edition = ReadEdition(workingFolder);
  }
  return true;
}

std::optional<std::string> ExportDatabaseName(const ParsedArguments& parsed, const CAppContext& context,
                                              CommandIo& io) {
  std::string name = parsed.Value("--name").value_or(context.currentTableName);
  if (name.empty()) name = OutputBaseName(parsed.Value("--output").value_or(""));
  if (name.empty()) {
    io.Error(context.LoadString(kNoDatabaseNameMessageId, true));
    return std::nullopt;
  }
  // The whole name is checked before it is cut, so a forbidden character beyond the 31st still
  // refuses it.
  if (const std::string problem = CheckDatabaseName(name); !problem.empty()) {
    io.Error(problem);
    return std::nullopt;
  }
  if (name.size() > kMaxDatabaseNameLength) name.resize(kMaxDatabaseNameLength);
  return name;
}

int WriteTableDatabase(CTableReader& reader, const ParsedArguments& parsed, const std::string& name,
                       const CAppContext& context, const GenerationSource& source, CommandIo& io,
                       const ExportCheck& check) {
  GenerationHooks hooks;
  hooks.showMessage = [&io](const std::string& text) { io.Error(text); };
  // A terminal shows the progress as the program's progress bar does, on one
  // line that is rewritten; a log or a pipe gets none of it.
  int32_t lastPercent = -1;
  bool progressShown = false;
  if (io.ErrorIsTerminal()) {
    hooks.progress = [&](int32_t written, int32_t total) {
      // The product is formed in 64 bits because 30,000,000 rows times 100 exceeds a 32-bit
      // integer. One row of three gives 33, and a total of zero counts as 100.
      const int32_t percent = total > 0 ? static_cast<int32_t>(int64_t{written} * 100 / total) : 100;
      // Redrawing only on a changed percentage saves terminal output; the starting value of -1
      // lets 0% appear.
      if (percent == lastPercent) return;
      lastPercent = percent;
      progressShown = true;
      io.ErrRaw("\r" + std::string(kProgramName) + ": exported " + std::to_string(written) + " of " +
                std::to_string(total) + " rows (" + std::to_string(percent) + "%)");
    };
  }
  const std::string output = parsed.Value("--output").value_or("");
  const bool toStandardOutput = output == kStandardStream;
  CScratchFile scratch;
  std::string target = output;
  if (toStandardOutput) {
    std::string error;
    if (!scratch.Create(error)) {
      io.Error(error);
      return kExitFailure;
    }
    target = scratch.Path();
  }
  GenerationReport report;
  const bool written = GenerateDatabase(reader, target, name, context, source, hooks, report);
  // The progress line has no line end of its own, so it is finished here before any message, on
  // failure too.
  if (progressShown) io.ErrRaw("\n");
  if (!written) {
    io.Error(report.errorText.empty() ? "the handheld database could not be written" : report.errorText);
    return kExitFailure;
  }
  const std::string summary = "wrote " + (toStandardOutput ? std::string("standard output") : output) + ": " +
                              std::to_string(report.recordCount) + " records, " + std::to_string(report.fieldCount) +
                              " fields, source kind " + std::to_string(report.sourceKind) + "\n";
  if (toStandardOutput) {
    std::string error;
    if (!CopyFileToOutput(target, io, error)) {
      io.Error(error);
      return kExitFailure;
    }
    // The database itself is the output: the summary goes with the messages.
    io.Error(summary);
  } else {
    io.Out(summary);
  }
  // The check reads target rather than output, because with "-" the data lies in the scratch file,
  // which is still in scope here.
  return check ? check(target, io, toStandardOutput) : 0;
}

}  // namespace tavrin::cli
