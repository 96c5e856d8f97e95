/*
 * Checks the big-endian helpers against individual stored bytes as well as by round trip, because
 * a round trip alone would still pass if reading and writing shared the same wrong order. Integers
 * and floating-point values go through small local buffers. A timestamp and several packed dates
 * are tied to literal bytes and then decoded field by field, so a mistake in one field shows up on
 * its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "container/ByteOrder.h"

namespace tavrin {
namespace {

TEST(ByteOrder, IntegersAreStoredMostSignificantByteFirst) {
  unsigned char b[4];
  PutUInt16BE(b, 0x1234);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(GetUInt16BE(b), 0x1234);
  PutUInt32BE(b, 0xA1B2C3D4u);
  EXPECT_EQ(b[0], 0xA1);
  EXPECT_EQ(b[3], 0xD4);
  EXPECT_EQ(GetUInt32BE(b), 0xA1B2C3D4u);
  EXPECT_EQ(SwapUInt16BE(SwapUInt16BE(0xBEEF)), 0xBEEF);
  std::vector<uint8_t> appended = {0x01};
  AppendUInt16BE(appended, 0x1234);
  AppendUInt32BE(appended, 0xA1B2C3D4u);
  EXPECT_EQ(appended, (std::vector<uint8_t>{0x01, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(ByteOrder, FloatingPointValuesRoundTripBigEndian) {
  unsigned char b[8];
  SwapDoubleBE(b, 1.0);  // 0x3FF0000000000000
  EXPECT_EQ(b[0], 0x3F);
  EXPECT_EQ(b[1], 0xF0);
  EXPECT_EQ(b[7], 0x00);
  EXPECT_DOUBLE_EQ(ReadDoubleBEFrom(b), 1.0);
  const float f = -2.5f;
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // SwapFloatBE takes the bit pattern as an integer, while SwapDoubleBE takes the value itself.
  SwapFloatBE(b, bits);
  EXPECT_EQ(b[0], 0xC0);  // 0xC0200000
  EXPECT_EQ(b[1], 0x20);
  EXPECT_FLOAT_EQ(ReadFloatBEFrom(b), -2.5f);
}

TEST(ByteOrder, TimestampSwapsAllFieldsButTheSeconds) {
  // year 2008, month 5, day 17, 13:45, seconds 30 (little-endian), fraction 7.
  const unsigned char stored[16] = {0x07, 0xD8, 0x00, 0x05, 0x00, 0x11, 0x00, 0x0D,
                                    0x00, 0x2D, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x07};
  unsigned char b[16];
  std::memcpy(b, stored, 16);
  SwapTimestamp(b);
  PdbTimestamp t;
  std::memcpy(&t, b, 16);
  EXPECT_EQ(t.year, 2008);
  EXPECT_EQ(t.month, 5);
  EXPECT_EQ(t.day, 17);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  // Stored as 0x1E 0x00, low byte first; swapping this pair like the other fields would give 7680.
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.fraction, 7u);
  SwapTimestamp(b);
  EXPECT_EQ(std::memcmp(b, stored, 16), 0);
}

TEST(ByteOrder, PackedDates) {
  struct Case {
    int year, month, day;
    unsigned char hi, lo;
    int backYear;
  };
  // Year 2008, month 5, day 17 packs as (2008 - 1904) * 512 + 5 * 32 + 17 = 0xD0B1. Year 2032
  // gives 128, which needs an eighth bit, so it reads back as 1904.
  const Case cases[] = {
      {2008, 5, 17, 0xD0, 0xB1, 2008},
      {1904, 1, 1, 0x00, 0x21, 1904},
      {2031, 12, 31, 0xFF, 0x9F, 2031},
      {2032, 1, 1, 0x00, 0x21, 1904},  // the 7-bit year wraps
  };
  for (const Case& c : cases) {
    const uint16_t packed = PackDate(c.year, c.month, c.day);
    unsigned char b[2];
    std::memcpy(b, &packed, 2);
    EXPECT_EQ(b[0], c.hi) << c.year;
    EXPECT_EQ(b[1], c.lo) << c.year;
    int y, m, d;
    UnpackDate(packed, y, m, d);
    EXPECT_EQ(y, c.backYear);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
  }
}

}  // namespace
}  // namespace tavrin
