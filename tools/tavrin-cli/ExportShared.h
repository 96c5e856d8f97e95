#pragma once
// What both forms of "export" share: the program's folder, the run's
// context with its edition, the database name and the writing of the table
// database with its progress, its check and its result lines.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "desktop/db/AppContext.h"
#include "desktop/db/TableReader.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

// Longest database and table name kept.
inline constexpr size_t kMaxDatabaseNameLength = 31;
// Exit code of a checked export or a verify that found differences.
inline constexpr int kExitDifferences = 3;

// The folder tavrin-cli stands in: the working folder of a command-line run
// (the stage folder, beside the edition library and Resources.rs).
std::string ProgramFolder();

// The context of a run from workingFolder, with the edition from the text
// (--edition) or else the working folder's edition library. False when the
// text is not a number from 0 to 4.
bool MakeContext(const std::optional<std::string>& edition, const std::string& workingFolder, CAppContext& context);

// The database name: --name, else the current table name, else the output
// file's base name (without ".pdb"); at most 31 characters kept. Nothing
// (the message on io) when it is empty or not a name a database may have.
std::optional<std::string> ExportDatabaseName(const ParsedArguments& parsed, const CAppContext& context,
                                              CommandIo& io);

// Writes the rows of reader to --output ("-": standard output) and reports
// the result ("wrote ...") or the failure on io; with --check the file is
// read back and compared with the rows. Progress shows on the error stream
// when it is a terminal. The exit code: 0 written (and faithful), 1 failed,
// 3 written but the check found differences.
// check, when given, compares the written file (its path) with the source,
// reports on io and returns 0 or kExitDifferences.
using ExportCheck = std::function<int(const std::string& path, CommandIo& io, bool toStandardOutput)>;
int WriteTableDatabase(CTableReader& reader, const ParsedArguments& parsed, const std::string& name,
                       const CAppContext& context, const GenerationSource& source, CommandIo& io,
                       const ExportCheck& check = {});

// export with its options parsed; password, when given, is used instead
// of reading one for --password-stdin.
int RunParsedExport(const ParsedArguments& parsed, const std::optional<std::string>& password, CommandIo& io);

// export FILE --automation --table SHEET -o FILE.pdb [...]: a workbook sheet
// read through the spreadsheet application. The options are checked by the
// caller.
int RunAutomationExport(const ParsedArguments& parsed, CommandIo& io);

}  // namespace tavrin::cli
