#pragma once
// What a generation tells the user once the file is written: the rows whose
// texts were cut, whose values the source could not deliver, and whose
// dates the handheld cannot hold. Each class of notice is one message,
// listing the first rows (numbered from 1) and how many more.
#include <cstdint>
#include <string>

#include "desktop/db/TableReader.h"
#include "desktop/handheld/GenerateDatabase.h"

namespace tavrin {

// Adds what building the record of row (from 0) met to the report.
void NoteRecord(int32_t row, const RecordNotes& notes, CTableReader& reader, GenerationReport& report);

// The messages; empty when there is nothing to tell.
std::string CutTextsMessage(const GenerationReport& report);
std::string UnreadableValuesMessage(const GenerationReport& report);
std::string DatesOutOfRangeMessage(const GenerationReport& report);

}  // namespace tavrin
