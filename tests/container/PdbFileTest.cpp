/*
 * Exercises writing a PDB header and reading containers back through CPdbFile, from well-formed
 * records to files that are cut short, claim too many records or do not exist. MakeContainer
 * assembles a file in memory, WriteBytes puts it on disk, and a test then opens that path and
 * checks counts, offsets and typed reads. Some tests patch or resize the byte vector before
 * writing it. Reads share one file position, so a test seeks first and then reads in the order of
 * the record's layout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "container/PdbFile.h"

namespace tavrin {
namespace {

std::string TempPath(const std::string& name) { return std::string(::testing::TempDir()) + "/" + name; }

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A container with records whose data are the given byte strings.
std::vector<unsigned char> MakeContainer(const char* type, const char* creator,
                                         const std::vector<std::vector<unsigned char>>& records) {
  unsigned char header[kPdbHeaderSize];
  BuildHeader(header, "test", static_cast<uint16_t>(records.size()), 0);
  // Must follow BuildHeader, which fills this buffer. Four bytes are copied, so the terminating
  // zero of the text stays out of the header.
  std::memcpy(header + pdbheader::kType, type, 4);
  std::memcpy(header + pdbheader::kCreator, creator, 4);
  std::vector<unsigned char> bytes(header, header + kPdbHeaderSize);
  // The data start right behind the record list: with two records the first offset is 78 + 2 * 8 =
  // 94, and a first record of 5 bytes puts the second at 99.
  uint32_t offset = kPdbHeaderSize + kPdbRecordEntrySize * static_cast<uint32_t>(records.size());
  for (const auto& record : records) {
    // The offset takes the first four bytes of an entry; the other four stay zero.
    unsigned char entry[8] = {};
    PutUInt32BE(entry, offset);
    bytes.insert(bytes.end(), entry, entry + 8);
    offset += static_cast<uint32_t>(record.size());
  }
  // The data follow the complete list in the same order as the entries, or the offsets computed
  // above would point at the wrong records.
  for (const auto& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

TEST(WriteHeader, LayoutOfTheHeaderFields) {
  const std::string path = TempPath("header.pdb");
  {
    // The inner scope destroys the file object before the path is read back.
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::Mode::Create));
    ASSERT_TRUE(WriteHeader(file, "Orders", 3));
  }
  const auto bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), kPdbHeaderSize);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data()), "Orders");
  EXPECT_EQ(GetUInt16BE(&bytes[32]), 0x0008);
  EXPECT_EQ(GetUInt16BE(&bytes[34]), 0);
  EXPECT_NE(GetUInt32BE(&bytes[36]), 0u);
  EXPECT_EQ(GetUInt32BE(&bytes[36]), GetUInt32BE(&bytes[40]));
  EXPECT_EQ(GetUInt32BE(&bytes[44]), 0u);
  EXPECT_EQ(GetUInt32BE(&bytes[52]), 78u + 8u * 3u);  // record list of 3 ends at 101
  EXPECT_EQ(GetUInt32BE(&bytes[56]), 0u);
  EXPECT_EQ(std::memcmp(&bytes[60], "DATATVRN", 8), 0);
  EXPECT_EQ(GetUInt32BE(&bytes[72]), 0u);
  EXPECT_EQ(GetUInt16BE(&bytes[76]), 3);
}

TEST(WriteHeader, EmptyDatabaseAndOverlongName) {
  unsigned char header[kPdbHeaderSize];
  BuildHeader(header, std::string(40, 'x'), 0, 1);
  EXPECT_EQ(GetUInt32BE(header + pdbheader::kAppInfoOffset), 78u);
  // Of the 40 characters 31 are kept: index 30 holds the last one and index 31 the zero.
  EXPECT_EQ(header[30], 'x');
  EXPECT_EQ(header[31], 0) << "the name field keeps its terminating zero";
}

TEST(PdbFile, OpensAnotherTypeAsAPlainContainer) {
  const std::string path = TempPath("strings.rs");
  // Both records start with a big-endian 16-bit number followed by a zero-terminated string; they
  // are 5 and 3 bytes long.
  WriteBytes(path, MakeContainer("strs", "abcd", {{0, 5, 'h', 'i', 0}, {0, 7, 0}}));
  CPdbFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.GetRecordCount(), 2);
  EXPECT_EQ(file.GetRecordOffset(0), 78u + 16u);
  EXPECT_EQ(file.GetRecordOffset(1), 78u + 16u + 5u);
  // BuildHeader places this offset behind the record list. The container has no block there, so it
  // coincides with the first record.
  EXPECT_EQ(file.GetAppInfoOffset(), 78u + 16u);
  EXPECT_EQ(file.GetDatabaseName(), "test");
  ASSERT_TRUE(file.Seek(file.GetRecordOffset(0)));
  EXPECT_EQ(file.ReadUInt16BE(), 5);
  EXPECT_EQ(file.ReadString(), "hi");
}

TEST(PdbFile, ReadOnlyFilesCanBeRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root can write any file; the open mode is still read-only";
  const std::string path = TempPath("readonly.rs");
  WriteBytes(path, MakeContainer("DATA", "TVRN", {}));
  // With write permission gone, Open succeeds only if it does not ask for write access.
  chmod(path.c_str(), 0444);
  CPdbFile file;
  EXPECT_TRUE(file.Open(path));
}

TEST(PdbFile, ReadOnlyOpenNeverWrites) {
  const std::string path = TempPath("untouched.rs");
  const auto original = MakeContainer("DATA", "TVRN", {{1, 2, 3}});
  WriteBytes(path, original);
  chmod(path.c_str(), 0444);
  {
    CPdbFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.Write("x", 1)) << "the container is opened for reading only";
  }
  EXPECT_EQ(ReadBytes(path), original);
}

TEST(PdbFile, ShortAndTruncatedFilesReadAsZeros) {
  const std::string path = TempPath("short.pdb");
  auto bytes = MakeContainer("DATA", "TVRN", {{0xAA, 0xBB}});
  bytes.resize(60);  // cut inside the header: record count and offsets are lost
  WriteBytes(path, bytes);
  CPdbFile file;
  // A header cut short does not make Open fail. The record count sits at byte 76, beyond the 60
  // bytes left, and reads as zero.
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.GetRecordCount(), 0);
  EXPECT_EQ(file.GetRecordOffset(5), 0u);
  // Seeking past the end succeeds too; the reads after it then deliver zeros and an empty string.
  ASSERT_TRUE(file.Seek(1000));
  EXPECT_EQ(file.ReadByte(), 0);
  EXPECT_EQ(file.ReadUInt16BE(), 0);
  EXPECT_EQ(file.ReadUInt32BE(), 0u);
  EXPECT_EQ(file.ReadDoubleBE(), 0.0);
  EXPECT_EQ(file.ReadString(), "");
}

TEST(PdbFile, RecordListBeyondTheEndGivesOffsetZero) {
  const std::string path = TempPath("liar.pdb");
  auto bytes = MakeContainer("DATA", "TVRN", {{1}});
  PutUInt16BE(&bytes[76], 500);  // claims 500 records
  WriteBytes(path, bytes);
  CPdbFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.GetRecordCount(), 500);
  // Entry 0 really exists at byte 78. Entry 499 would be at 78 + 499 * 8 = 4070, while the file
  // has 87 bytes, so its offset reads as zero.
  EXPECT_NE(file.GetRecordOffset(0), 0u);
  EXPECT_EQ(file.GetRecordOffset(499), 0u);
}

TEST(PdbFile, MinimumLengthOption) {
  const std::string path = TempPath("eighty.rs");
  auto bytes = MakeContainer("DATA", "TVRN", {});
  bytes.resize(80);
  WriteBytes(path, bytes);
  PdbOpenOptions installer;
  installer.minimumLengthAbove = 80;
  installer.loadFieldTable = false;
  CPdbFile file;
  EXPECT_FALSE(file.Open(path, installer)) << "80 bytes is not above 80";
  // After a refused open the object answers like a closed one.
  EXPECT_EQ(file.GetRecordCount(), 0);
  // 81 bytes is the shortest length the option accepts, as the limit itself is excluded.
  bytes.push_back(0);
  WriteBytes(path, bytes);
  EXPECT_TRUE(file.Open(path, installer));
}

TEST(PdbFile, ClosedAndMissingFiles) {
  CPdbFile file;
  EXPECT_EQ(file.GetRecordOffset(0), 0u);
  EXPECT_EQ(file.GetRecordCount(), 0);
  EXPECT_FALSE(file.Open(TempPath("does-not-exist.pdb")));
  EXPECT_EQ(file.GetRecordOffset(0), 0u);
  EXPECT_FALSE(file.Open(::testing::TempDir())) << "a folder is not a container";
}

TEST(PdbFile, TypedReads) {
  const std::string path = TempPath("typed.pdb");
  // In reading order: one byte, a 16-bit and a 32-bit integer, the float 0x40490FDB, hour 11 and
  // minute 30, and the packed date 0xD0B1.
  std::vector<unsigned char> record = {0x7F, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x40, 0x49, 0x0F, 0xDB,
                                       0x0B, 0x1E, 0xD0, 0xB1};
  unsigned char d[8];
  SwapDoubleBE(d, 3.25);
  record.insert(record.end(), d, d + 8);
  // The added 1 copies the terminating zero, which is what ends ReadString.
  for (const char* s : {"abc", "longer text"}) record.insert(record.end(), s, s + std::strlen(s) + 1);
  WriteBytes(path, MakeContainer("DATA", "TVRN", {record}));
  CPdbFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Seek(file.GetRecordOffset(0)));
  EXPECT_EQ(file.ReadByte(), 0x7F);
  EXPECT_EQ(file.ReadUInt16BE(), 0x1234);
  EXPECT_EQ(file.ReadUInt32BE(), 0xDEADBEEFu);
  EXPECT_NEAR(file.ReadFloatBE(), 3.14159, 1e-5);
  uint8_t hour = 0, minute = 0;
  file.ReadTimeBytes(hour, minute);
  EXPECT_EQ(hour, 11);
  EXPECT_EQ(minute, 30);
  int y, m, day;
  file.ReadDate(y, m, day);
  EXPECT_EQ(y, 2008);
  EXPECT_EQ(m, 5);
  EXPECT_EQ(day, 17);
  EXPECT_DOUBLE_EQ(file.ReadDoubleBE(), 3.25);
  EXPECT_EQ(file.ReadString(), "abc");
  EXPECT_EQ(file.ReadStringMax(3), "long") << "at most limit + 1 characters";
}

}  // namespace
}  // namespace tavrin
