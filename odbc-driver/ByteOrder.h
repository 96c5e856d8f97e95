/*
 * Builds each wider integer from two halves of the next smaller width, so only the 16-bit readers
 * touch bytes, and neither the host's byte order nor the alignment of the data matters.
 */
#pragma once
// Little- and big-endian integers read from file bytes. The caller checks
// that the bytes are there.
#include <cstdint>
#include <string_view>

namespace tavrin {

inline std::uint16_t U16LE(std::string_view d, std::size_t at) {
  // Without the casts to unsigned char, a byte from 0x80 up could sign-extend and overwrite the
  // upper half. The bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8));
}
inline std::uint32_t U32LE(std::string_view d, std::size_t at) {
  return static_cast<std::uint32_t>(U16LE(d, at)) | (static_cast<std::uint32_t>(U16LE(d, at + 2)) << 16);
}
inline std::uint64_t U64LE(std::string_view d, std::size_t at) {
  return static_cast<std::uint64_t>(U32LE(d, at)) | (static_cast<std::uint64_t>(U32LE(d, at + 4)) << 32);
}
inline std::uint16_t U16BE(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]));
}
inline std::uint32_t U32BE(std::string_view d, std::size_t at) {
  return (static_cast<std::uint32_t>(U16BE(d, at)) << 16) | U16BE(d, at + 2);
}
inline std::uint64_t U64BE(std::string_view d, std::size_t at) {
  return (static_cast<std::uint64_t>(U32BE(d, at)) << 32) | U32BE(d, at + 4);
}

}  // namespace tavrin
