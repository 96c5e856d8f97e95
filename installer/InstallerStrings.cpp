#include "installer/InstallerStrings.h"

#include "container/PdbFile.h"
#include "platform/CodePage.h"

namespace tavrin {

std::string ReadInstallerString(const std::string& path, uint16_t id) {
  CPdbFile file;
  PdbOpenOptions options;
  options.minimumLengthAbove = 80;
  options.loadFieldTable = false;
  if (!file.Open(path, options)) return {};
  std::string text;
  const uint16_t count = file.GetRecordCount();
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t offset = file.GetRecordOffset(i);
    if (offset == 0 || !file.Seek(offset)) continue;
    if (file.ReadUInt16BE() == id) text += file.ReadString();
  }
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
  return static_cast<int>(negative ? -value : value);
}

}  // namespace tavrin
