/*
 * Packs source information into bytes and takes it apart again. Both directions go through the two
 * texts and the kind in the same order, so a change to one needs the same change in the other.
 */
#include "desktop/handheld/SourceBlock.h"

#include <algorithm>

#include "container/ByteOrder.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

constexpr size_t kMaxBlockLength = 65535;

void AppendText(std::vector<uint8_t>& block, const std::string& text) {
  AppendUInt16BE(block, static_cast<uint16_t>(text.size()));
  block.insert(block.end(), text.begin(), text.end());
}

}  // namespace

bool BuildSourceBlock(const SourceInformation& source, std::vector<uint8_t>& block, std::string& errorText) {
  const std::string sourceText = Utf8ToCp1252(source.sourceText);
  const std::string tableName = Utf8ToCp1252(source.tableName);
  block.clear();
  // The 6 bytes are two lengths and the kind, which leaves 65,529 for both texts together, counted
  // after conversion. This also keeps each text within the 16-bit length that AppendText casts to.
  if (6 + sourceText.size() + tableName.size() > kMaxBlockLength) {
    errorText =
        "The description of the data source is too long for a handheld database (more than 65,535 bytes).";
    return false;
  }
  AppendText(block, sourceText);
  AppendText(block, tableName);
  AppendUInt16BE(block, source.kind);
  return true;
}

bool SplitSourceBlock(const std::vector<uint8_t>& block, SourceInformation& source) {
  source = {};
  size_t at = 0;
  bool complete = true;
  auto read16 = [&]() -> uint16_t {
    uint8_t bytes[2] = {};
    for (uint8_t& b : bytes) {
      if (at < block.size()) {
        b = block[at++];
      } else {
        complete = false;
      }
    }
    return GetUInt16BE(bytes);
  };
  auto readText = [&](std::string& text) {
    const size_t length = read16();
    // Only the bytes still there are taken. For a block of 00 05 41 42 the length is 5 but 2 bytes
    // remain: the text is "AB", complete turns false, and the later reads give zeros.
    const size_t available = std::min(length, block.size() - std::min(at, block.size()));
    if (available < length) complete = false;
    text = Cp1252ToUtf8(std::string(block.begin() + static_cast<std::ptrdiff_t>(at),
                                    block.begin() + static_cast<std::ptrdiff_t>(at + available)));
    at += available;
  };
  readText(source.sourceText);
  readText(source.tableName);
  source.kind = read16();
  return complete;
}

}  // namespace tavrin
