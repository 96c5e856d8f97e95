// Compiles a string-database source into the handheld container the programs
// read their texts from.
//
// Source: UTF-8 text, one record per line: a decimal id (1..65535), one or
// more blanks or a tab, then the text to the end of the line. The text is kept
// as written (escape sequences such as \n are stored as the two characters;
// the reader replaces them). Blank lines and lines starting with '#' are
// skipped. Record order is kept; an id may occur more than once.
//
// Usage: tavrin-rscompile SOURCE.txt OUTPUT.rs [DATABASE-NAME]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "container/ByteOrder.h"
#include "container/File.h"
#include "container/PdbHeader.h"
#include "platform/CodePage.h"

namespace {

struct Record {
  uint16_t id;
  std::string text;  // Windows-1252
};

bool ParseLine(const std::string& line, Record& record, std::string& error) {
  size_t at = 0;
  unsigned long id = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    id = id * 10 + static_cast<unsigned long>(line[at] - '0');
    if (id > 65535) break;
    ++at;
  }
  if (at == 0 || id == 0 || id > 65535) {
    error = "expected an id from 1 to 65535 at the start of the line";
    return false;
  }
  if (at < line.size() && line[at] != ' ' && line[at] != '\t') {
    error = "expected a blank between the id and the text";
    return false;
  }
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  std::string text = line.substr(at);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (!tavrin::IsValidUtf8(text)) {
    error = "the text is not valid UTF-8";
    return false;
  }
  record.id = static_cast<uint16_t>(id);
  record.text = tavrin::Utf8ToCp1252(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: " << argv[0] << " SOURCE.txt OUTPUT.rs [DATABASE-NAME]\n";
    return 2;
  }
  const std::string sourcePath = argv[1];
  const std::string outputPath = argv[2];
  const std::string databaseName = argc == 4 ? argv[3] : "Strings";

  std::ifstream source(sourcePath, std::ios::binary);
  if (!source) {
    std::cerr << sourcePath << ": cannot be read\n";
    return 1;
  }
  std::vector<Record> records;
  std::string line;
  int lineNumber = 0;
  while (std::getline(source, line)) {
    ++lineNumber;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    Record record;
    std::string error;
    if (!ParseLine(line.substr(first), record, error)) {
      std::cerr << sourcePath << ":" << lineNumber << ": " << error << "\n";
      return 1;
    }
    records.push_back(std::move(record));
  }
  if (records.size() > 65535) {
    std::cerr << sourcePath << ": more than 65535 records\n";
    return 1;
  }

  // Written beside the target and renamed over it, so a failed build never
  // leaves a half-written string database.
  const std::string temporary = outputPath + ".tmp";
  {
    tavrin::CFile out;
    if (!out.Open(temporary, tavrin::CFile::Mode::Create)) {
      std::cerr << temporary << ": cannot be created\n";
      return 1;
    }
    const auto count = static_cast<uint16_t>(records.size());
    bool ok = tavrin::WriteHeader(out, databaseName, count);
    uint32_t offset = tavrin::kPdbHeaderSize + tavrin::kPdbRecordEntrySize * count;
    for (const Record& record : records) {
      unsigned char entry[tavrin::kPdbRecordEntrySize] = {};
      tavrin::PutUInt32BE(entry, offset);
      ok = ok && out.Write(entry, sizeof entry);
      offset += static_cast<uint32_t>(2 + record.text.size() + 1);
    }
    for (const Record& record : records) {
      unsigned char id[2];
      tavrin::PutUInt16BE(id, record.id);
      ok = ok && out.Write(id, 2) && out.Write(record.text.c_str(), record.text.size() + 1);
    }
    ok = ok && out.Flush();
    if (!ok) {
      out.Close();
      std::remove(temporary.c_str());
      std::cerr << outputPath << ": write failed\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
    std::remove(temporary.c_str());
    std::cerr << outputPath << ": cannot be replaced\n";
    return 1;
  }
  return 0;
}
