// Backup file names and the device database entries they are made from.
#include <gtest/gtest.h>

#include "desktop/handheld/BackupCopies.h"

namespace tavrin {
namespace {

// Follows one entry from the device's text to its file: the suffix becomes the letter M, and copy
// number, device key, letter and name are joined with underscores.
TEST(BackupNamesTest, TheSecondCopyOfOrdersOnTheMemoryCardOfPhone123) {
  const DeviceDatabaseEntry entry = SplitDeviceDatabaseEntry("Orders ( Memory Card )");
  EXPECT_EQ(entry.name, "Orders");
  EXPECT_EQ(entry.location, 'M');
  std::string path;
  std::string error;
  ASSERT_TRUE(BackupFilePath("/work/tavrin", 2, "123", entry.location, entry.name, path, error)) << error;
  EXPECT_EQ(path, "/work/tavrin/Backup/Backup_2_123_M_Orders.pdb");
}

TEST(BackupNamesTest, EntriesOfBothMemories) {
  const struct {
    const char* entry;
    const char* name;
    char location;
  } cases[] = {
      {"Orders ( Phone Memory )", "Orders", 'P'},
      {"Two words ( Memory Card )", "Two words", 'M'},
      {"( Phone Memory )", "", 'P'},
      // Without a suffix the entry names a memory-card database as it stands.
      {"Plain", "Plain", 'M'},
  };
  // The blank before the parenthesis goes with the suffix. An entry that is only a suffix leaves
  // an empty name, which BackupFilePath refuses.
  for (const auto& c : cases) {
    const DeviceDatabaseEntry entry = SplitDeviceDatabaseEntry(c.entry);
    EXPECT_EQ(entry.name, c.name) << c.entry;
    EXPECT_EQ(entry.location, c.location) << c.entry;
  }
}

TEST(BackupNamesTest, CopyNumbersAndTheCopyList) {
  // Asserted before the items are indexed. Copy numbers start at 1 and list positions at 0, so
  // item 3 belongs to copy 4.
  ASSERT_EQ(kMaxBackupCopies, 4);
  EXPECT_STREQ(kBackupCopyItems[0], "Last Sync");
  EXPECT_STREQ(kBackupCopyItems[3], "4 Sync");
  std::string path;
  std::string error;
  EXPECT_TRUE(BackupFilePath("/w", 1, "0", 'P', "A", path, error));
  EXPECT_EQ(path, "/w/Backup/Backup_1_0_P_A.pdb");
  for (int number : {0, 5, -1}) {
    EXPECT_FALSE(BackupFilePath("/w", number, "1", 'P', "A", path, error)) << number;
    // The path still held the result of the successful call, so this shows that a refusal clears
    // it.
    EXPECT_TRUE(path.empty());
  }
}

TEST(BackupNamesTest, DeviceTextsThatWouldLeaveTheBackupFolderAreRefused) {
  using namespace std::string_literals;
  std::string path;
  std::string error;
  // The s suffix keeps the NUL inside "a\0b". Each text is tried as device key and then as
  // database name, and the error must name the part at fault. Two dots in a row are refused even
  // within a word, as in "x..y", which is stricter than IsSafeRelativePath.
  for (const std::string& bad : {"../x"s, ".."s, "a/b"s, "a\0b"s, ""s, "x..y"s}) {
    EXPECT_FALSE(BackupFilePath("/w", 1, bad, 'M', "Orders", path, error)) << bad;
    EXPECT_NE(error.find("device key"), std::string::npos);
    EXPECT_FALSE(BackupFilePath("/w", 1, "123", 'M', bad, path, error)) << bad;
    EXPECT_NE(error.find("database name"), std::string::npos);
    EXPECT_TRUE(path.empty());
  }
  // Blanks and dots that do not form ".." are ordinary name characters.
  EXPECT_TRUE(BackupFilePath("/w", 1, "Nokia 6630.1", 'M', "My db", path, error));
  EXPECT_EQ(path, "/w/Backup/Backup_1_Nokia 6630.1_M_My db.pdb");
}

}  // namespace
}  // namespace tavrin
