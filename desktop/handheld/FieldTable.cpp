/*
 * Describes a table's columns in the layout its edition reads, and lists the field codes of the
 * same columns for the record writer. Both layouts and the code list skip value class 0 and take
 * the rest in column order through FieldCodeForValueClass, so field n means the same column in all
 * of them. A class without a code still keeps its place, with code 0.
 */
#include "desktop/handheld/FieldTable.h"

#include <algorithm>

#include "container/ByteOrder.h"
#include "desktop/handheld/FieldCodes.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

constexpr size_t kMaxBlockLength = 65535;

const char* kTooLargeText =
    "The columns of this table cannot be described in a handheld database: their names and descriptions take "
    "more than 65,535 bytes.";

bool BuildDescriptorForm(CTableReader& reader, uint8_t edition, std::vector<uint8_t>& block) {
  const int16_t columns = std::max<int16_t>(reader.GetColumnCount(), 0);
  // Slots are reserved for unsupported columns too: with 3 reported columns the first descriptor
  // starts at byte 8 (2 + 2 * 3), even if only 2 are described.
  block.assign(2 + 2 * static_cast<size_t>(columns), 0);
  uint16_t supported = 0;
  for (int16_t column = 0; column < columns; ++column) {
    const int16_t valueClass = reader.GetColumnType(column);
    if (valueClass == 0) continue;
    // Every descriptor must start at a 16-bit offset from the block start.
    if (block.size() > kMaxBlockLength) return false;
    // Indexed by supported, not column, so the used slots stay contiguous. The address is taken
    // afresh because appending can move the vector's storage.
    PutUInt16BE(block.data() + 2 + 2 * size_t{supported}, static_cast<uint16_t>(block.size()));
    const std::string name = Utf8ToCp1252(reader.GetColumnName(column));
    AppendUInt16BE(block, FieldCodeForValueClass(valueClass, edition));
    AppendUInt16BE(block, static_cast<uint16_t>(reader.GetColumnSize(column)));
    AppendUInt16BE(block, static_cast<uint16_t>(reader.GetColumnDecimals(column)));
    // A name never carries a zero byte: it would end the name early.
    for (char c : name) block.push_back(c == '\0' ? ' ' : static_cast<uint8_t>(c));
    block.push_back(0);
    ++supported;
  }
  PutUInt16BE(block.data(), supported);
  // The last descriptor can start within reach and still end beyond it, so the whole length is
  // tested once more.
  return block.size() <= kMaxBlockLength;
}

bool BuildTextForm(CTableReader& reader, uint8_t edition, std::vector<uint8_t>& block) {
  std::string text;
  const int16_t columns = reader.GetColumnCount();
  bool first = true;
  for (int16_t column = 0; column < columns; ++column) {
    const int16_t valueClass = reader.GetColumnType(column);
    if (valueClass == 0) continue;
    std::string name = Utf8ToCp1252(reader.GetColumnName(column));
    // The colon separates names from codes; a zero byte would end the text.
    std::replace(name.begin(), name.end(), ':', ' ');
    std::replace(name.begin(), name.end(), '\0', ' ');
    // Columns "A:B" with code 1 and "N" with code 4 give "A B:1:N:4".
    if (!first) text += ':';
    text += name + ':' + std::to_string(FieldCodeForValueClass(valueClass, edition));
    first = false;
  }
  block.assign(text.begin(), text.end());
  block.push_back(0);
  return block.size() <= kMaxBlockLength;
}

}  // namespace

bool BuildFieldTable(CTableReader& reader, uint8_t edition, std::vector<uint8_t>& block, std::string& errorText) {
  const bool fits =
      UsesTextFieldTable(edition) ? BuildTextForm(reader, edition, block) : BuildDescriptorForm(reader, edition, block);
  if (!fits) {
    block.clear();
    errorText = kTooLargeText;
  }
  return fits;
}

std::vector<uint16_t> SupportedFieldCodes(CTableReader& reader, uint8_t edition) {
  std::vector<uint16_t> codes;
  const int16_t columns = reader.GetColumnCount();
  for (int16_t column = 0; column < columns; ++column) {
    const int16_t valueClass = reader.GetColumnType(column);
    if (valueClass != 0) codes.push_back(FieldCodeForValueClass(valueClass, edition));
  }
  return codes;
}

}  // namespace tavrin
