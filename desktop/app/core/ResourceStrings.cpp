#include "desktop/app/core/ResourceStrings.h"

#include "container/PdbFile.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace tavrin {
namespace {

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
  CPdbFile file;
  PdbOpenOptions options;
  options.loadFieldTable = false;
  if (!file.Open(path, options)) return {};
  const uint16_t count = file.GetRecordCount();
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t offset = file.GetRecordOffset(i);
    if (!file.Seek(offset)) continue;
    unsigned char idBytes[2] = {};
    if (file.Read(idBytes, 2) != 2) continue;
    if (((idBytes[0] << 8) | idBytes[1]) != id) continue;
    const std::string text = Cp1252ToUtf8(file.ReadString());
    return unescape ? UnescapeResourceText(text) : text;
  }
  return {};
}

std::string LoadResourceString(const std::string& workingFolder, uint16_t id, bool unescape) {
  return LookupStringInFile(JoinPath(workingFolder, kResourceFileName), id, unescape);
}

}  // namespace tavrin
