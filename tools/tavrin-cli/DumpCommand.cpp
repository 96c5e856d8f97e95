#include <cstdio>
#include <ctime>

#include "container/PdbFile.h"
#include "platform/CodePage.h"
#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {
namespace {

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

int RunDump(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  std::string error;
  if (!parsed.Parse(arguments, {}, error) || parsed.Positional().size() != 1) {
    io.err += error.empty() ? "usage: tavrin-cli dump FILE\n" : error + "\nusage: tavrin-cli dump FILE\n";
    return 2;
  }
  const std::string& path = parsed.Positional()[0];
  CPdbFile file;
  PdbOpenOptions options;
  options.loadFieldTable = false;
  if (!file.Open(path, options)) {
    io.err += path + ": cannot be opened\n";
    return 1;
  }
  const unsigned char* h = file.Header();
  const uint64_t length = file.GetLength();
  io.out += Line("file", path);
  io.out += Line("length", std::to_string(length));
  io.out += Line("name", Cp1252ToUtf8(file.GetDatabaseName()));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", GetUInt16BE(h + pdbheader::kAttributes));
  io.out += Line("attributes", hex);
  io.out += Line("version", std::to_string(GetUInt16BE(h + pdbheader::kVersion)));
  io.out += Line("created", DateText(GetUInt32BE(h + pdbheader::kCreationDate)));
  io.out += Line("modified", DateText(GetUInt32BE(h + pdbheader::kModificationDate)));
  io.out += Line("backed up", DateText(GetUInt32BE(h + pdbheader::kBackupDate)));
  io.out += Line("modification number", std::to_string(GetUInt32BE(h + pdbheader::kModificationNumber)));
  io.out += Line("app info offset", std::to_string(file.GetAppInfoOffset()));
  io.out += Line("sort info offset", std::to_string(file.GetSortInfoOffset()));
  io.out += Line("type", FourChars(h + pdbheader::kType));
  io.out += Line("creator", FourChars(h + pdbheader::kCreator));
  io.out += Line("unique id seed", std::to_string(GetUInt32BE(h + pdbheader::kUniqueIdSeed)));
  io.out += Line("next record list", std::to_string(GetUInt32BE(h + pdbheader::kNextRecordList)));
  const uint16_t count = file.GetRecordCount();
  io.out += Line("records", std::to_string(count));
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t offset = file.GetRecordOffset(i);
    io.out += "record " + std::to_string(i) + ": offset " + std::to_string(offset);
    if (offset >= length) io.out += " (outside the file)";
    io.out += "\n";
  }
  return 0;
}

}  // namespace tavrin::cli
