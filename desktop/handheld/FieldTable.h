#pragma once
// The field table of a table database, built from the columns a reader
// reports. Columns whose value class is 0 (unsupported) are left out.
//
// Descriptor form (editions 2, 3 and 4): k (16-bit), an offset slot for every
// column the reader reports (the slots of the k supported columns first, the
// rest zero), then per supported column its code, size and decimals (16-bit
// each) and its zero-terminated name.
//
// Text form (editions 0 and 1): "name:code" per supported column, joined by
// ':', a colon inside a name becoming a space, with one zero byte at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/TableReader.h"

namespace tavrin {

// True for the editions whose handheld reads the text form.
inline bool UsesTextFieldTable(uint8_t edition) { return edition <= 1; }

// Builds the field table for the edition into block. False with a message
// for the user when the columns cannot be described within the 16-bit
// offsets and length of the block (block is then empty).
bool BuildFieldTable(CTableReader& reader, uint8_t edition, std::vector<uint8_t>& block, std::string& errorText);

// The field codes of the supported columns, in column order: what the
// records carry, value by value.
std::vector<uint16_t> SupportedFieldCodes(CTableReader& reader, uint8_t edition);

}  // namespace tavrin
