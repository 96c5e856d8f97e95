/*
 * Looks up installer texts by scanning the string database for each request and converting the
 * joined matches to UTF-8 once, and reads decimal counts out of such texts.
 */
#include "installer/InstallerStrings.h"

#include "container/StringRecords.h"
#include "platform/CodePage.h"

namespace tavrin {

std::string ReadInstallerString(const std::string& path, uint16_t id) {
  PdbOpenOptions options;
  options.minimumLengthAbove = 80;
  options.loadFieldTable = false;
  std::string text;
  ForEachStringRecord(path, options, [&](const StringRecordView& record) {
    // A record at offset 0 is skipped even when its id matches.
    if (record.offset != 0 && record.id == id) text += record.text;
    return true;
  });
  return Cp1252ToUtf8(text);
}

int InstallerNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at++] - '0');
    if (value > 1000000) break;  // no list is that long; stop before overflow
  }
  // At most 10000009 in size here (1000000 * 10 + 9), so the cast keeps the value.
  return static_cast<int>(negative ? -value : value);
}

}  // namespace tavrin
