// tavrin-devices backup: the databases of a simulated phone become backup
// copies under the names the restore looks for, the newest as copy 1 and
// at most four kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/handheld/BackupCopies.h"
#include "tests/handheld/CliSupport.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

test::CommandResult Devices(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {test::StageDir() + "/tavrin-devices"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return test::RunProgram(command);
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Store() { return std::getenv("TAVRIN_DEVICE_STORE"); }

TEST(PhoneBackupTest, CopiesRotateNewestFirstAndAtMostFourAreKept) {
  fs::remove_all(Store());
  const test::CommandResult added = Devices({"add-phone", "Nokia 6630", "--serial", "123"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  // The first line printed by add-phone serves as the phone's folder name in the store.
  const std::string phone = Store() + "/nokia/" + added.out.substr(0, added.out.find('\n'));
  const std::string work = test::FreshFolder("work");
  WriteFile(phone + "/DEV/Data/Stock.pdb", "stock");
  WriteFile(phone + "/DEV/Data/notes.txt", "not a database");
  // Orders gets a new text in each round and Stock keeps its own, so the content of an Orders copy
  // tells which round it came from.
  for (int sync = 1; sync <= 5; ++sync) {
    WriteFile(phone + "/MMC/Data/Orders.pdb", "orders " + std::to_string(sync));
    const test::CommandResult backup = Devices({"backup", "phone1", "--working-folder", work});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    // Each round must report copy 1 for both databases, phone memory before memory card, however
    // many older copies were moved along. The text file is not mentioned.
    EXPECT_EQ(backup.out, work + "/Backup/Backup_1_123_P_Stock.pdb\n" + work + "/Backup/Backup_1_123_M_Orders.pdb\n");
  }
  // After five rounds copy n holds round 6 - n: copy 1 is "orders 5", copy 4 is "orders 2", and
  // "orders 1" has dropped out.
  for (int copy = 1; copy <= 4; ++copy) {
    std::string path;
    std::string error;
    ASSERT_TRUE(BackupFilePath(work, copy, "123", 'M', "Orders", path, error));
    EXPECT_EQ(ReadFile(path), "orders " + std::to_string(6 - copy)) << path;
  }
  EXPECT_FALSE(fs::exists(work + "/Backup/Backup_5_123_M_Orders.pdb"));
  // A database that did not change is rotated like the others, so its fourth copy exists too.
  EXPECT_EQ(ReadFile(work + "/Backup/Backup_4_123_P_Stock.pdb"), "stock");
  EXPECT_FALSE(fs::exists(work + "/Backup/Backup_1_123_P_notes.pdb"));
}

TEST(PhoneBackupTest, APhoneWithoutSerialIsKnownByItsConnectionAndUnsafeKeysAreRefused) {
  fs::remove_all(Store());
  // With no serial given, the connection number takes its place in the file name, which is why
  // Backup_1_77_P_A.pdb is expected below.
  ASSERT_EQ(Devices({"add-phone", "No serial", "--connection", "77"}).exitCode, 0);
  // Adding a phone with such a serial succeeds; it is the backup that has to refuse it, because
  // there the serial would become part of a file name.
  ASSERT_EQ(Devices({"add-phone", "Odd", "--serial", "../up"}).exitCode, 0);
  WriteFile(Store() + "/nokia/phone1/DEV/Data/A.pdb", "a");
  WriteFile(Store() + "/nokia/phone2/DEV/Data/A.pdb", "a");
  const std::string work = test::FreshFolder("work2");
  const test::CommandResult plain = Devices({"backup", "phone1", "--working-folder", work});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_TRUE(fs::exists(work + "/Backup/Backup_1_77_P_A.pdb"));
  const test::CommandResult odd = Devices({"backup", "phone2", "--working-folder", work});
  EXPECT_EQ(odd.exitCode, 1);
  EXPECT_NE(odd.err.find("device key"), std::string::npos) << odd.err;
  EXPECT_FALSE(fs::exists(work + "/up_P_A.pdb"));
  // Only two phones were added, so phone9 is unknown and the command has to fail.
  EXPECT_EQ(Devices({"backup", "phone9", "--working-folder", work}).exitCode, 1);
}

}  // namespace
}  // namespace tavrin
