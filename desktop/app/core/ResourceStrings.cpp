/*
 * Finds a text by id in a file of string records, converts it to UTF-8 and, if asked, turns its
 * escapes into control characters. LoadResourceString only adds the file name to the folder and
 * leaves the search to LookupStringInFile.
 */
#include "desktop/app/core/ResourceStrings.h"

#include "container/StringRecords.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace tavrin {
namespace {

// Copies the stretches between hits and puts one character in place of each hit. The search text
// must not be empty, or the position would never advance.
void ReplaceAll(std::string& text, std::string_view from, char to) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    const size_t hit = text.find(from, at);
    if (hit == std::string::npos) break;
    out.append(text, at, hit - at);
    out.push_back(to);
    at = hit + from.size();
  }
  out.append(text, at, std::string::npos);
  text.swap(out);
}

}  // namespace

// A replacement is never a backslash or a letter, so no pass creates a match for a later one. Two
// backslashes followed by n become one backslash and a line feed.
std::string UnescapeResourceText(std::string_view text) {
  std::string out(text);
  ReplaceAll(out, "\\r", '\r');
  ReplaceAll(out, "\\n", '\n');
  ReplaceAll(out, "\\t", '\t');
  return out;
}

std::string LookupStringInFile(const std::string& path, uint16_t id, bool unescape) {
  // The requested id is compared as a signed 16-bit value with the stored one
  // read as unsigned, so 32768 and above never match.
  if (id >= 0x8000) return {};
  PdbOpenOptions options;
  options.loadFieldTable = false;
  std::string text;
  bool found = false;
  ForEachStringRecord(path, options, [&](const StringRecordView& record) {
    // Returning true moves on to the next record; false ends the walk, so a later record with the
    // same id is not reached.
    if (!record.idComplete || record.id != id) return true;
    text = Cp1252ToUtf8(std::string(record.text));
    found = true;
    return false;
  });
  if (!found) return {};
  return unescape ? UnescapeResourceText(text) : text;
}

std::string LoadResourceString(const std::string& workingFolder, uint16_t id, bool unescape) {
  return LookupStringInFile(JoinPath(workingFolder, kResourceFileName), id, unescape);
}

}  // namespace tavrin
