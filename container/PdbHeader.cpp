/*
 * Builds the header of a new table database in memory and writes it at the start of a file.
 * WriteHeader supplies the current time and leaves the file position just behind the header, where
 * the record list begins.
 */
#include "container/PdbHeader.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "container/ByteOrder.h"

namespace tavrin {

void BuildHeader(unsigned char (&header)[kPdbHeaderSize], std::string_view databaseName, uint16_t recordCount,
                 uint32_t now) {
  // Clearing first gives the name its ending zero byte and sets the fields not filled below.
  std::memset(header, 0, sizeof header);
  const size_t nameLength = std::min<size_t>(databaseName.size(), pdbheader::kNameSize - 1);
  std::memcpy(header + pdbheader::kName, databaseName.data(), nameLength);
  std::memcpy(header + pdbheader::kType, "DATA", 4);
  std::memcpy(header + pdbheader::kCreator, "TVRN", 4);
  PutUInt32BE(header + pdbheader::kCreationDate, now);
  PutUInt32BE(header + pdbheader::kModificationDate, now);
  PutUInt16BE(header + pdbheader::kAttributes, kPdbBackupAttribute);
  // The app info follows the record list without a gap: three records give 3 * 8 + 78 = 102.
  PutUInt32BE(header + pdbheader::kAppInfoOffset, uint32_t{recordCount} * kPdbRecordEntrySize + kPdbHeaderSize);
  PutUInt16BE(header + pdbheader::kRecordCount, recordCount);
}

bool WriteHeader(CFile& file, std::string_view databaseName, uint16_t recordCount) {
  unsigned char header[kPdbHeaderSize];
  BuildHeader(header, databaseName, recordCount, static_cast<uint32_t>(std::time(nullptr)));
  return file.Seek(0) && file.Write(header, sizeof header);
}

}  // namespace tavrin
