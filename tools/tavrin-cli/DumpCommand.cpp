/*
 * Prints the header fields and the record offsets of a handheld database as plain text. RunDump
 * turns the operand into a path, opens it, and gathers every line in one string that goes out in a
 * single call at the end, so a file that cannot be opened yields an error and no partial listing.
 */
#include <cstdio>
#include <ctime>

#include "container/PdbFile.h"
#include "platform/CodePage.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/StdStreams.h"

namespace tavrin::cli {
namespace {

// Reads exactly four bytes, with no terminator expected. Bytes outside printable ASCII become hex
// escapes, so 44 41 54 00 gives DAT\x00.
std::string FourChars(const unsigned char* bytes) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7F) {
      text.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

// The raw number stays in front of its reading as seconds since 1970 in UTC: 86400 gives "86400
// (1970-01-02 00:00:00 UTC)". Zero is printed bare, without a date.
std::string DateText(uint32_t seconds) {
  if (seconds == 0) return "0";
  const std::time_t when = seconds;
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return std::to_string(seconds) + " (" + text + ")";
}

std::string Line(const char* label, const std::string& value) { return std::string(label) + ": " + value + "\n"; }

}  // namespace

const CommandDef kDumpCommand = {
    "dump",
    {"FILE"},
    "the header and record list of a handheld database",
    "FILE may be any handheld database (a table database, a string database, a backup copy); - reads it from "
    "standard input. Each header field is printed as 'label: value', then one line per record entry.",
    {},
    1,
    1,
};

int RunDump(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kDumpCommand, parsed, io)) return *done;
  const std::string& operand = parsed.Positional()[0];
  CScratchFile scratch;
  const std::optional<std::string> path = InputPath(operand, scratch, io);
  if (!path) return kExitFailure;
  CPdbFile file;
  PdbOpenOptions options;
  // The command accepts databases of other kinds than table databases, so opening must not depend
  // on a field table.
  options.loadFieldTable = false;
  if (!file.Open(*path, options)) {
    io.Error(OperandName(operand) + ": cannot be opened as a handheld database");
    return kExitFailure;
  }
  const unsigned char* h = file.Header();
  const uint64_t length = file.GetLength();
  std::string text = Line("file", operand);
  text += Line("length", std::to_string(length));
  text += Line("name", Cp1252ToUtf8(file.GetDatabaseName()));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", GetUInt16BE(h + pdbheader::kAttributes));
  text += Line("attributes", hex);
  text += Line("version", std::to_string(GetUInt16BE(h + pdbheader::kVersion)));
  text += Line("created", DateText(GetUInt32BE(h + pdbheader::kCreationDate)));
  text += Line("modified", DateText(GetUInt32BE(h + pdbheader::kModificationDate)));
  text += Line("backed up", DateText(GetUInt32BE(h + pdbheader::kBackupDate)));
  text += Line("modification number", std::to_string(GetUInt32BE(h + pdbheader::kModificationNumber)));
  text += Line("app info offset", std::to_string(file.GetAppInfoOffset()));
  text += Line("sort info offset", std::to_string(file.GetSortInfoOffset()));
  text += Line("type", FourChars(h + pdbheader::kType));
  text += Line("creator", FourChars(h + pdbheader::kCreator));
  text += Line("unique id seed", std::to_string(GetUInt32BE(h + pdbheader::kUniqueIdSeed)));
  text += Line("next record list", std::to_string(GetUInt32BE(h + pdbheader::kNextRecordList)));
  const uint16_t count = file.GetRecordCount();
  text += Line("records", std::to_string(count));
  // The index has the same width as the count and stops on reaching it, so even 65535 records end
  // the loop without wrapping.
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t offset = file.GetRecordOffset(i);
    text += "record " + std::to_string(i) + ": offset " + std::to_string(offset);
    // Offsets count from zero: in a file of 100 bytes the last valid one is 99, so 100 is already
    // marked. A marked entry does not stop the listing or change the exit code.
    if (offset >= length) text += " (outside the file)";
    text += "\n";
  }
  io.Out(text);
  return 0;
}

}  // namespace tavrin::cli
