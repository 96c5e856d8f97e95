#pragma once
// What both forms of "export" share: the program's folder, message lines,
// the run's context with its edition, the database name and the writing of
// the table database with its progress and result lines.
#include <cstddef>
#include <optional>
#include <string>

#include "desktop/db/AppContext.h"
#include "desktop/db/TableReader.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

// Longest database and table name kept.
inline constexpr size_t kMaxDatabaseNameLength = 31;

// The folder tavrin-cli stands in: the working folder of a command-line run
// (the stage folder, beside the edition library and Resources.rs).
std::string ProgramFolder();

// A message text as lines for a terminal (a line end added when missing).
std::string Report(const std::string& text);

// The context of an export from workingFolder, with the edition from
// --edition or else the working folder's edition library. False (usage on
// io.err) when --edition is not a number from 0 to 4.
bool MakeExportContext(const ParsedArguments& parsed, const std::string& workingFolder, const char* usage,
                       CAppContext& context, CommandIo& io);

// The database name: --name, or else the current table name; at most 31
// characters kept. Nothing (message 1009 on io.err) when it is empty.
std::optional<std::string> ExportDatabaseName(const ParsedArguments& parsed, const CAppContext& context,
                                              CommandIo& io);

// Writes the rows of reader to --output and reports the result ("wrote
// ...") or the failure on io. Exports of many rows show their progress on
// stderr as they go. The exit code: 0 written, 1 failed.
int WriteTableDatabase(CTableReader& reader, const ParsedArguments& parsed, const std::string& name,
                       const CAppContext& context, const GenerationSource& source, CommandIo& io);

// export FILE --automation --table SHEET -o FILE.pdb [...]: a workbook sheet
// read through the spreadsheet application. The options are checked by the
// caller; usage is the text shown for a wrong --edition.
int RunAutomationExport(const ParsedArguments& parsed, CommandIo& io, const char* usage);

}  // namespace tavrin::cli
