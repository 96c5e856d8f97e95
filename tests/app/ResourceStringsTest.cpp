#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "container/ByteOrder.h"
#include "container/PdbHeader.h"
#include "desktop/app/core/ResourceStrings.h"

namespace tavrin {
namespace {

std::string MakeFolder(const std::string& name) {
  const std::string folder = std::string(::testing::TempDir()) + "/" + name;
  std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  return folder;
}

// Writes a string database with the given (id, raw bytes) records; the raw
// bytes include the terminating zero unless a test leaves it out.
void WriteStringDb(const std::string& path, const std::vector<std::pair<uint16_t, std::string>>& records) {
  unsigned char header[kPdbHeaderSize];
  BuildHeader(header, "Resources", static_cast<uint16_t>(records.size()), 0);
  std::string bytes(reinterpret_cast<char*>(header), kPdbHeaderSize);
  uint32_t offset = kPdbHeaderSize + 8 * static_cast<uint32_t>(records.size());
  for (const auto& [id, text] : records) {
    unsigned char entry[8] = {};
    PutUInt32BE(entry, offset);
    bytes.append(reinterpret_cast<char*>(entry), 8);
    offset += static_cast<uint32_t>(2 + text.size());
  }
  for (const auto& [id, text] : records) {
    unsigned char idBytes[2];
    PutUInt16BE(idBytes, id);
    bytes.append(reinterpret_cast<char*>(idBytes), 2);
    bytes += text;
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

TEST(ResourceStrings, LookupRules) {
  const std::string folder = MakeFolder("strings");
  WriteStringDb(folder + "/Resources.rs", {{5, Z("first")},
                                           {7, Z("seven")},
                                           {5, Z("second")},
                                           {1009, Z("a\\nb")},
                                           {1010, Z("x\\\\ny\\r\\t")},
                                           {32768, Z("high")},
                                           {65535, Z("top")},
                                           {20, Z("caf\xE9 \x80")},
                                           {30, Z("")},
                                           {40, "no terminator"}});
  struct Case {
    uint16_t id;
    bool unescape;
    std::string expected;
  };
  const Case cases[] = {
      {5, false, "first"},  // the first record of an id wins
      {7, true, "seven"},
      {1009, true, "a\nb"},
      {1009, false, "a\\nb"},
      {1010, true, "x\\\ny\r\t"},  // backslash-backslash-n: a backslash, then a line feed
      {32768, false, ""},          // ids of 32768 and more are never found
      {65535, false, ""},
      {20, false, "caf\xC3\xA9 \xE2\x82\xAC"},  // stored Windows-1252, delivered UTF-8
      {30, false, ""},
      {40, false, "no terminator"},  // runs to the end of the file
      {99, true, ""},                // missing id
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadResourceString(folder, c.id, c.unescape), c.expected) << "id " << c.id;
  }
}

TEST(ResourceStrings, MissingOrBrokenFileGivesEmptyTexts) {
  const std::string folder = MakeFolder("nostrings");
  EXPECT_EQ(LoadResourceString(folder, 10, false), "");
  std::ofstream(folder + "/Resources.rs") << "garbage";
  EXPECT_EQ(LoadResourceString(folder, 10, true), "");
}

// A header alone that claims the most records: every entry lies beyond the
// end of the file and reads as offset 0, whose "id" is the first two bytes of
// the database name and whose text follows them. A record list that points
// half out of the file keeps what lies inside it.
TEST(ResourceStrings, RecordListsBeyondTheEndOfTheFile) {
  const std::string folder = MakeFolder("claims");
  unsigned char header[kPdbHeaderSize];
  BuildHeader(header, "\x03\xF1name", 65535, 0);
  std::ofstream(folder + "/Resources.rs", std::ios::binary).write(reinterpret_cast<char*>(header), kPdbHeaderSize);
  EXPECT_EQ(LoadResourceString(folder, 1009, false), "name");
  EXPECT_EQ(LoadResourceString(folder, 10, false), "");

  // One entry, whose offset is cut after two bytes: 0x0000 then zeros, so
  // offset 0 again.
  BuildHeader(header, "..text", 2, 0);
  header[0] = 0x00;
  header[1] = 0x0A;
  std::string bytes(reinterpret_cast<char*>(header), kPdbHeaderSize);
  bytes += std::string("\x00\x00", 2);
  std::ofstream(folder + "/Resources.rs", std::ios::binary) << bytes;
  EXPECT_EQ(LoadResourceString(folder, 10, false), "text");
}

TEST(ResourceStrings, CompiledSourceKeepsOrderAndEscapes) {
  const std::string folder = MakeFolder("compiled");
  std::ofstream(folder + "/src.txt") << "# comment\n\n10 OK\n5 first\n5 second\n1009 Line one\\nLine two\n"
                                     << "20 caf\xC3\xA9\n30\n";
  const std::string command = std::string(TAVRIN_RSCOMPILE) + " '" + folder + "/src.txt' '" + folder +
                              "/Resources.rs' Resources";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(LoadResourceString(folder, 10, false), "OK");
  EXPECT_EQ(LoadResourceString(folder, 5, false), "first");
  EXPECT_EQ(LoadResourceString(folder, 1009, true), "Line one\nLine two");
  EXPECT_EQ(LoadResourceString(folder, 20, false), "caf\xC3\xA9");
  EXPECT_EQ(LoadResourceString(folder, 30, false), "");

  std::ofstream(folder + "/bad.txt") << "10 OK\nnot a record\n";
  const std::string bad =
      std::string(TAVRIN_RSCOMPILE) + " '" + folder + "/bad.txt' '" + folder + "/Resources.rs' 2>/dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);
  EXPECT_EQ(LoadResourceString(folder, 5, false), "first") << "a failed compile leaves the old file";
}

}  // namespace
}  // namespace tavrin
