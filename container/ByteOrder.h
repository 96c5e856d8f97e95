#pragma once
// Every multi-byte number in a handheld file is big-endian; the one exception
// is the seconds field of a timestamp, which is little-endian.
#include <cstdint>
#include <vector>

namespace tavrin {

// Stores a value big-endian at destination (2 or 4 bytes).
void PutUInt16BE(void* destination, uint16_t value);
void PutUInt32BE(void* destination, uint32_t value);
// Appends a value big-endian to the end of bytes.
void AppendUInt16BE(std::vector<uint8_t>& bytes, uint16_t value);
void AppendUInt32BE(std::vector<uint8_t>& bytes, uint32_t value);
// Reads a big-endian value at source.
uint16_t GetUInt16BE(const void* source);
uint32_t GetUInt32BE(const void* source);

// The in-place form: converts a value between host and big-endian order (its
// own inverse).
uint16_t SwapUInt16BE(uint16_t value);
uint32_t SwapUInt32BE(uint32_t value);

// Stores an IEEE single (given as its bits) or double with its bytes reversed,
// i.e. big-endian on this little-endian host.
void SwapFloatBE(void* destination, uint32_t bits);
void SwapDoubleBE(void* destination, double value);
float ReadFloatBEFrom(const void* source);
double ReadDoubleBEFrom(const void* source);

// The 16-byte timestamp value of a table database: year, month, day, hour,
// minute (16-bit each at 0, 2, 4, 6, 8), second (16-bit at 10, little-endian,
// left as it is) and fraction (32-bit at 12).
struct PdbTimestamp {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint32_t fraction = 0;
};
static_assert(sizeof(PdbTimestamp) == 16);

// Converts the 16 stored bytes in place between host and file order: the
// 16-bit fields at 0, 2, 4, 6, 8 and the 32-bit field at 12 are reversed,
// the field at 10 is not.
void SwapTimestamp(void* timestamp16);

// Packed handheld date, returned in stored (big-endian) byte order:
// (year - 1904) * 512 + month * 32 + day, kept to 16 bits, so the year is
// taken modulo 128 from 1904.
uint16_t PackDate(int year, int month, int day);
// From a packed date in stored byte order.
void UnpackDate(uint16_t packed, int& year, int& month, int& day);

}  // namespace tavrin
