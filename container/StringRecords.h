#pragma once
// The records of a string database (a container whose records are a 16-bit
// id and a NUL-ended text), read in one piece: the header, the record list
// and the data come from one read of the file, so a header that claims
// 65,535 records costs no system call per record.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "container/PdbFile.h"

namespace tavrin {

// Larger files are not read as string databases (ours hold a few kilobytes).
inline constexpr uint64_t kMaxStringDatabaseBytes = 16u << 20;

struct StringRecordView {
  uint32_t offset = 0;   // from the record list; bytes of it beyond the end of the file read as zero
  uint16_t id = 0;       // big-endian at offset; bytes beyond the end read as zero
  bool idComplete = false;  // both bytes of the id lie inside the file
  std::string_view text;    // from offset + 2 up to the NUL or the end of the file (Windows-1252)
};

// Opens path with options and calls visit for each record in the order of
// the record list, until it returns false. False when the file cannot be
// opened as a container or is larger than kMaxStringDatabaseBytes.
bool ForEachStringRecord(const std::string& path, const PdbOpenOptions& options,
                         const std::function<bool(const StringRecordView&)>& visit);

}  // namespace tavrin
