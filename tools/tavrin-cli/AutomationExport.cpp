// export FILE --automation --table SHEET: the sheet is read through the
// spreadsheet application, every cell as the text the application displays,
// exactly as the main window reads a workbook opened for automation. The
// query text is the sheet name and the source text the workbook's path.
#include <cstdlib>
#include <optional>
#include <string>

#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/ErrorStreamPrompt.h"
#include "tools/tavrin-cli/ExportShared.h"

namespace tavrin::cli {
namespace {

// Names the office plugin (a file, or a folder holding it) instead of the
// one beside tavrin-cli.
constexpr const char* kPluginVariable = "TAVRIN_OFFICE_PLUGIN";
// A batch run has nobody to wait for, and a loaded machine may take long to
// start an office: it is given more time than the desktop program's default.
constexpr int32_t kOfficeStartTimeoutMs = 120000;

}  // namespace

int RunAutomationExport(const ParsedArguments& parsed, CommandIo& io) {
  CAppContext context;
  if (!MakeContext(parsed.Value("--edition"), ProgramFolder(), context)) {
    return UsageError(kExportCommand, "option '--edition' takes a number from 0 to 4", io);
  }
  const std::string sheet = parsed.Value("--table").value_or("");
  context.currentSql = sheet;
  context.currentTableName = sheet.substr(0, kMaxDatabaseNameLength);
  const std::optional<std::string> name = ExportDatabaseName(parsed, context, io);
  if (!name) return 1;

  CErrorStreamPrompt prompt(io);
  CPromptGuard promptGuard(prompt);
  CExcelWorkbook workbook;
  if (const char* plugin = std::getenv(kPluginVariable); plugin != nullptr && plugin[0] != '\0') {
    workbook.SetPluginLocation(plugin);
  }
  workbook.SetStartTimeout(kOfficeStartTimeoutMs);
  // Read-only: an export never changes the workbook.
  std::string openError;
  if (workbook.Open(parsed.Positional()[0], &openError, 1) == 0) {
    // Without an office the workbook layer has already shown its message.
    if (workbook.excelStarted != 0 && !openError.empty()) io.Error(openError);
    if (!workbook.LastError().empty()) io.Error(workbook.LastError());
    return 1;
  }

  CExcelSheetReader reader;
  if (reader.SelectSheet(workbook.Worksheets(), sheet) == 0) {
    io.Error(kUnableToFetchContentsText);
    if (!reader.LastError().empty()) io.Error(reader.LastError());
    workbook.Close();
    return 1;
  }

  GenerationSource source;
  source.sourceText = workbook.workbookPath;
  source.sourceIsExcel = true;
  const int code = WriteTableDatabase(reader, parsed, *name, context, source, io);
  reader.Close();
  workbook.Close();
  return code;
}

}  // namespace tavrin::cli
