#pragma once
// Layout of the 78-byte container header and its writer.
#include <cstdint>
#include <string_view>

#include "container/File.h"

namespace tavrin {

inline constexpr uint32_t kPdbHeaderSize = 78;
inline constexpr uint32_t kPdbRecordEntrySize = 8;
inline constexpr uint16_t kPdbBackupAttribute = 0x0008;

// Byte offsets of the header fields.
namespace pdbheader {
inline constexpr int kName = 0;
inline constexpr int kNameSize = 32;
inline constexpr int kAttributes = 32;
inline constexpr int kVersion = 34;
inline constexpr int kCreationDate = 36;
inline constexpr int kModificationDate = 40;
inline constexpr int kBackupDate = 44;
inline constexpr int kModificationNumber = 48;
inline constexpr int kAppInfoOffset = 52;
inline constexpr int kSortInfoOffset = 56;
inline constexpr int kType = 60;
inline constexpr int kCreator = 64;
inline constexpr int kUniqueIdSeed = 68;
inline constexpr int kNextRecordList = 72;
inline constexpr int kRecordCount = 76;
}  // namespace pdbheader

// Fills the 78 header bytes: the name (at most 31 characters are kept, so the
// field always ends with a zero byte), attributes 0x0008, creation and
// modification date = now (seconds since 1970), type "DATA", creator "TVRN",
// app info offset 78 + 8 * recordCount, record count; everything else 0.
void BuildHeader(unsigned char (&header)[kPdbHeaderSize], std::string_view databaseName, uint16_t recordCount,
                 uint32_t now);

// Seeks to 0 and writes the header built for the current time. False on a
// write error.
bool WriteHeader(CFile& file, std::string_view databaseName, uint16_t recordCount);

}  // namespace tavrin
