/*
 * Moves integers, floats, timestamps and packed dates between host form and the byte order of the
 * container files. The Put, Append and Get functions work by shifts on single bytes, so they need
 * no aligned pointer and give the same bytes on any host. The float and double forms copy the bits
 * through an integer of the same size. The integer Swap functions and SwapTimestamp reverse bytes
 * unconditionally, which is a conversion just on a little-endian host.
 */
#include "container/ByteOrder.h"

#include <cstring>
#include <utility>

namespace tavrin {

void PutUInt16BE(void* destination, uint16_t value) {
  auto* p = static_cast<unsigned char*>(destination);
  p[0] = static_cast<unsigned char>(value >> 8);
  p[1] = static_cast<unsigned char>(value);
}

void PutUInt32BE(void* destination, uint32_t value) {
  auto* p = static_cast<unsigned char*>(destination);
  p[0] = static_cast<unsigned char>(value >> 24);
  p[1] = static_cast<unsigned char>(value >> 16);
  p[2] = static_cast<unsigned char>(value >> 8);
  p[3] = static_cast<unsigned char>(value);
}

void AppendUInt16BE(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

void AppendUInt32BE(std::vector<uint8_t>& bytes, uint32_t value) {
  // The shift must be signed: it runs 24, 16, 8, 0 and the loop ends when it reaches -8.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

uint16_t GetUInt16BE(const void* source) {
  const auto* p = static_cast<const unsigned char*>(source);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t GetUInt32BE(const void* source) {
  const auto* p = static_cast<const unsigned char*>(source);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The operands are promoted to int, so the cast has to drop the high part: 0x1234 gives 0x123412,
// kept as 0x3412.
uint16_t SwapUInt16BE(uint16_t value) { return static_cast<uint16_t>((value >> 8) | (value << 8)); }

uint32_t SwapUInt32BE(uint32_t value) { return __builtin_bswap32(value); }

void SwapFloatBE(void* destination, uint32_t bits) { PutUInt32BE(destination, bits); }

void SwapDoubleBE(void* destination, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  auto* p = static_cast<unsigned char*>(destination);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
}

float ReadFloatBEFrom(const void* source) {
  const uint32_t bits = GetUInt32BE(source);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

double ReadDoubleBEFrom(const void* source) {
  const auto* p = static_cast<const unsigned char*>(source);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

void SwapTimestamp(void* timestamp16) {
  auto* p = static_cast<unsigned char*>(timestamp16);
  for (int at : {0, 2, 4, 6, 8}) std::swap(p[at], p[at + 1]);
  std::swap(p[12], p[15]);
  std::swap(p[13], p[14]);
}

uint16_t PackDate(int year, int month, int day) {
  // 2024-03-15 gives 120 * 512 + 3 * 32 + 15 = 61551, or 0xF06F. Month and day are not masked, so
  // a day of 32 would carry into the month.
  const auto host = static_cast<uint16_t>((year - 1904) * 512 + month * 32 + day);
  unsigned char bytes[2];
  PutUInt16BE(bytes, host);
  uint16_t stored;
  std::memcpy(&stored, bytes, 2);
  return stored;
}

void UnpackDate(uint16_t packed, int& year, int& month, int& day) {
  const uint16_t host = GetUInt16BE(&packed);
  // 0xF06F splits into 120, 3 and 15, that is 2024-03-15. A stored zero comes out as year 1904,
  // month 0, day 0, which callers must expect.
  year = (host >> 9) + 1904;
  month = (host >> 5) & 15;
  day = host & 31;
}

}  // namespace tavrin
