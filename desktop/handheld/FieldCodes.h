#pragma once
// Field type codes of a table database: what each column of the field table
// says about the values in the row records.
#include <cstdint>

namespace tavrin {

enum FieldCode : uint16_t {
  kFieldText = 1,             // zero-terminated text
  kFieldDouble = 2,           // 8 bytes, IEEE double, big-endian
  kFieldSingle = 3,           // 4 bytes, IEEE single, big-endian
  kFieldInt32 = 4,            // 4 bytes, big-endian
  kFieldInt16 = 5,            // 2 bytes, big-endian
  kFieldTimestamp = 6,        // 16 bytes (editions 2, 3 and 4)
  kFieldTime = 7,             // 2 bytes: hour, minute
  kFieldDate = 8,             // 2 bytes, packed date
  kFieldInt8 = 9,             // 1 byte, signed
  kFieldBit = 10,             // 1 byte, 0 or 1
  kFieldNumericText = 11,     // zero-terminated text of a number
  kFieldUInt32 = 12,          // 4 bytes, big-endian
  kFieldUInt16 = 13,          // 2 bytes, big-endian
  kFieldTinyInt = 14,         // 1 byte
  kFieldTimestampLegacy = 15, // 16 bytes, as 6 (editions 0 and 1)
};

// The field code of a column whose reader reports value class (its bound C
// type code). Timestamps get 15 in editions 0 and 1 and 6 otherwise. A value
// class outside the table gives 0: the column still occupies its slot in the
// records, and the reader shows nothing for it.
uint16_t FieldCodeForValueClass(int16_t valueClass, uint8_t edition);

// Bytes a value of a fixed-width code occupies in a record; 0 for the two
// text codes (zero-terminated, any length) and for unknown codes.
uint32_t FixedValueWidth(uint16_t code);

inline bool IsTextFieldCode(uint16_t code) { return code == kFieldText || code == kFieldNumericText; }

// Longest text value a record carries, in characters (without its zero byte).
inline constexpr uint32_t kMaxTextValueLength = 32765;
// Longest record: every offset inside a record is 16-bit.
inline constexpr uint32_t kMaxRecordLength = 65535;
// Most rows of a file: the record count is 16-bit.
inline constexpr int32_t kMaxRecordCount = 65535;

}  // namespace tavrin
