// tavrin-cli send and devices on the simulated devices of every edition:
// the file arrives byte for byte, every refusal gives the program's message
// and a non-zero exit, and nothing is left staged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "desktop/handheld/PdbTableFile.h"
#include "standins/devicestore/DeviceStore.h"
#include "tests/handheld/CliSupport.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::RunCli;

// Gives every test an empty device store and one exported database to send. The tests fill the
// store directly through its functions and then let the program find the devices there.
class SendCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(test::StageDir() + "/tavrin-cli")) GTEST_SKIP() << "the staged tavrin-cli is not built";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = test::FreshFolder(name);
    store_ = folder_ + "/devices";
    fs::create_directories(store_);
    // The started program finds the store through this variable, while the test passes store_
    // itself; both must name the same folder.
    setenv("TAVRIN_DEVICE_STORE", store_.c_str(), 1);
    // A database of the test's own name, so that parallel runs never share
    // a staging file.
    database_ = "Send" + name.substr(0, 20);
    const std::string source = folder_ + "/items.db";
    ASSERT_EQ(test::RunProgram({"sqlite3", source, "CREATE TABLE Items (Id INTEGER, Label TEXT);"
                                                   "INSERT INTO Items VALUES (1, 'one'), (2, 'two');"})
                  .exitCode,
              0);
    test::AddUserDataSource("SendItems", "Driver=SQLite3\nDatabase=" + source + "\n");
    file_ = folder_ + "/items.pdb";
    // The database is named differently from its file, items.pdb. Finding it on a device under
    // database_ therefore shows that the stored name decides, not the name of the file sent.
    const CommandResult exported =
        RunCli({"export", "dsn:SendItems", "-t", "Items", "-n", database_, "-o", file_, "-e", "3"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
  }
  // The variable belongs to the whole test process, so it is removed before another test can see a
  // folder that is not its own.
  void TearDown() override { unsetenv("TAVRIN_DEVICE_STORE"); }

  // Compares the complete contents with the exported file, so a change of even one header byte on
  // the way is noticed.
  void ExpectSameBytes(const std::string& received) const {
    EXPECT_EQ(test::ReadFileBytes(received), test::ReadFileBytes(file_)) << received;
  }
  void ExpectNothingStaged() const {
    // The stage folder itself, its temp folder and its Install folder are searched. An edition 4
    // send leaves its file in Install on purpose, so a test has to remove that file before calling
    // this.
    for (const char* folder : {"", "/temp", "/Install"}) {
      EXPECT_FALSE(fs::exists(test::StageDir() + folder + "/" + database_ + ".pdb")) << folder;
    }
  }
  // The defaults are 8 MiB of phone memory (8 << 20 = 8388608 bytes) and a 16 MiB card, ample for
  // the small test file. A test that wants a full phone passes its own size.
  StoredPhone AddPhone(const std::string& name, const std::string& serial, uint64_t phoneBytes = 8 << 20) {
    StoredPhone phone;
    phone.name = name;
    phone.serial = serial;
    phone.phone = {true, "C:", phoneBytes};
    phone.card = {true, "E:", 16 << 20};
    std::string error;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns the phone.
    EXPECT_TRUE(AddStoredPhone(store_, phone, error)) << error;
    return phone;
  }

  // database_ is "Send" and at most 20 characters of the test's name, for example
  // "SendEveryEditionReceives". That is 24 characters at most and fits the 32-byte name field of
  // the file's header.
  std::string folder_, store_, database_, file_;
};

TEST_F(SendCommandTest, EveryEditionReceivesTheFileByteForByte) {
  // Windows Mobile: into the stored folder, or the one --folder names.
  StoredWinMobile device;
  device.name = "iPAQ";
  std::string error;
  ASSERT_TRUE(AddStoredWinMobile(store_, device, error)) << error;
  CommandResult sent = RunCli({"send", file_, "--edition", "0"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.err, "");
  // No folder was given, so the file goes to the one stored for the device, \IPSM\My Documents,
  // which the store keeps as ordinary folders below the device's file system.
  ExpectSameBytes(WinMobileFileSystem(store_, device) + "/IPSM/My Documents/" + database_ + ".pdb");
  sent = RunCli({"send", file_, "-e", "0", "--folder", "\\Windows"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ExpectSameBytes(WinMobileFileSystem(store_, device) + "/Windows/" + database_ + ".pdb");
  // The stored folder is still listed after the send to \Windows: --folder holds for one send and
  // does not change the device.
  EXPECT_EQ(RunCli({"devices", "-e", "0"}).out, "winmobile\t\\IPSM\\My Documents\n");

  // Palm: queued for the only user, or the one --user names.
  ASSERT_TRUE(AddStoredPalmUser(store_, "Zoe", error)) << error;
  // Zoe is the only user at this point, so none has to be named. The second user must not be added
  // before this send, or it would be refused as ambiguous.
  sent = RunCli({"send", file_, "-e", "1"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ExpectSameBytes(*StoredPalmQueue(store_, "Zoe") + "/" + database_ + ".pdb");
  ASSERT_TRUE(AddStoredPalmUser(store_, "Ann Lee", error)) << error;
  sent = RunCli({"send", file_, "-e", "1", "--user", "Ann Lee"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ExpectSameBytes(*StoredPalmQueue(store_, "Ann Lee") + "/" + database_ + ".pdb");
  // Users are listed in the order they were added, not by the alphabet.
  EXPECT_EQ(RunCli({"devices", "-e", "1"}).out, "palm-user\tZoe\npalm-user\tAnn Lee\n");

  // Nokia: the phone by serial or name, the memory by --memory.
  const StoredPhone e71 = AddPhone("E71", "356");
  const StoredPhone n95 = AddPhone("N95 8GB", "444");
  // With two phones in the store the device has to be picked out. This send uses the serial and no
  // --memory, so the file belongs in the phone's own memory; the next uses the name and the card.
  sent = RunCli({"send", file_, "-e", "2", "--device", "356"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ExpectSameBytes(StoredMemoryFolder(store_, e71, "DEV") + "/Data/" + database_ + ".pdb");
  sent = RunCli({"send", file_, "-e", "2", "--device", "N95 8GB", "--memory", "card"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ExpectSameBytes(StoredMemoryFolder(store_, n95, "MMC") + "/Data/" + database_ + ".pdb");
  const CommandResult phones = RunCli({"devices", "-e", "2"});
  EXPECT_EQ(phones.exitCode, 0);
  // Only the beginning of each line is pinned; the text after the drive is left open.
  EXPECT_EQ(phones.out.rfind("phone\t356\tE71\tC:\t", 0), 0u) << phones.out;
  EXPECT_NE(phones.out.find("\nphone\t444\tN95 8GB\tC:\t"), std::string::npos) << phones.out;
  // One line for each phone: its memory card does not get a line of its own.
  EXPECT_EQ(std::count(phones.out.begin(), phones.out.end(), '\n'), 2);

  // BlackBerry: the Install folder is where the file is delivered from.
  sent = RunCli({"send", file_, "-e", "4"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  const std::string install = test::StageDir() + "/Install/" + database_ + ".pdb";
  // Nothing takes the file out of Install here, so it is compared there and then removed, because
  // the final check looks in that folder too.
  ExpectSameBytes(install);
  fs::remove(install);
  // Covers all the sends above at once, since they used the same database name.
  ExpectNothingStaged();
}

// Each row fails for a reason of its own, so the store is prepared first: no Windows Mobile
// device, two Palm users, and a phone with 64 bytes of memory, less than the header of a database
// file.
TEST_F(SendCommandTest, RefusalsGiveTheProgramsMessageAndLeaveNothingStaged) {
  std::string error;
  const std::string big = folder_ + "/big.pdb";
  {
    // A phone whose memory is smaller than the file.
    StoredPhone tiny = AddPhone("Tiny", "777", 64);
    (void)tiny;
  }
  // Two users are needed for the row that names none; with one, the send would simply succeed.
  ASSERT_TRUE(AddStoredPalmUser(store_, "Zoe", error)) << error;
  ASSERT_TRUE(AddStoredPalmUser(store_, "Ann", error)) << error;
  struct Case {
    std::vector<std::string> arguments;
    // A value that the command line does not allow, such as memory "ram", gives 2. A proper
    // request that cannot be carried out gives 1.
    int exitCode;
    // Where only the prefix stands, the wording is left open and the length check in the loop asks
    // for a reason.
    std::string err;  // the start of the message
  } cases[] = {
      {{"send", file_, "-e", "0"}, 1, "tavrin-cli: "},  // no Windows Mobile device
      {{"send", file_, "-e", "1"}, 1, "tavrin-cli: there is more than one Palm user: choose one with --user"},
      {{"send", file_, "-e", "1", "--user", "Nobody"}, 1, "tavrin-cli: "},
      {{"send", file_, "-e", "2", "--device", "nope"}, 1, "tavrin-cli: no connected phone is called 'nope'"},
      {{"send", file_, "-e", "2", "--device", "777"}, 1,
       "tavrin-cli: You do not have sufficient space for transferring database"},
      {{"send", file_, "-e", "3"}, 1, "tavrin-cli: the file-only edition sends nowhere"},
      {{"send", file_, "-e", "2", "--memory", "ram"}, 2, "tavrin-cli: send: the memory is phone or card, not 'ram'"},
      {{"send", file_, "-e", "0", "--folder", "\\..\\up"}, 2, "tavrin-cli: send: the device folder must begin"},
      {{"send", file_, "-e", "0", "--folder", "IPSM"}, 2, "tavrin-cli: send: the device folder must begin"},
      {{"send", folder_ + "/missing.pdb", "-e", "4"}, 1, "tavrin-cli: " + folder_ + "/missing.pdb: cannot be opened"},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCli(c.arguments);
    std::string label;
    for (const std::string& argument : c.arguments) label += argument + " ";
    EXPECT_EQ(result.exitCode, c.exitCode) << label << result.err;
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << label << result.err;
    // The prefix "tavrin-cli: " has 12 characters and the line end is one more, so anything above
    // 13 means that there is some text between them.
    EXPECT_GT(result.err.size(), 13u) << label;
    // Checked after every row, so that a file left behind is blamed on the command that left it.
    ExpectNothingStaged();
  }
  // The ambiguous send must not have gone to the first user either.
  EXPECT_TRUE(StoreListFiles(*StoredPalmQueue(store_, "Zoe")).empty());
  // A file whose stored name would lead out of a folder is not sent.
  std::vector<uint8_t> bytes = test::ReadFileBytes(file_);
  const char hostile[] = "../../x";
  // The database name is the first 32 bytes of the file. They are cleared first so that nothing of
  // the longer old name stays behind the new one; the 7 characters are then copied without their
  // terminator, which the zeros supply.
  std::fill(bytes.begin(), bytes.begin() + 32, 0);
  std::copy(hostile, hostile + sizeof hostile - 1, bytes.begin());
  test::WriteFileBytes(big, bytes);
  // Edition 4 needs no device, so no missing phone or user can be the cause of the refusal.
  const CommandResult named = RunCli({"send", big, "-e", "4"});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_NE(named.err.find("must not hold '/'"), std::string::npos) << named.err;
  EXPECT_FALSE(fs::exists(test::StageDir() + "/x.pdb"));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A job run headless: a .dbf folder exported with its check and sent to a
// phone; paths taken from the job's folder; a job that only sends leaves no
// file behind.
TEST_F(SendCommandTest, AJobExportsAFolderSourceChecksItAndSendsIt) {
  const char* fixtures = std::getenv("TAVRIN_FIXTURES");
  // Without TAVRIN_FIXTURES the path is empty, which does not exist, so the test is skipped.
  const std::string dbf = fixtures ? std::string(fixtures) + "/dbf/dbfread/people.dbf" : "";
  if (!fs::exists(dbf)) GTEST_SKIP() << "fixtures not found";
  const StoredPhone phone = AddPhone("E71", "356");
  fs::create_directories(folder_ + "/jobs/out");
  const std::string job = folder_ + "/jobs/people.job";
  // The output path is relative on purpose, and the device is given by its name. The job's folder
  // already has its "out" folder, made just above.
  test::WriteFileBytes(job, test::TextBytes("[job]\nsource = " + dbf + "\ntable = people\nname = " + database_ +
                                            "\nedition = 2\noutput = out/people.pdb\ndevice = E71\ncheck = yes\n"));
  const CommandResult ran = RunCli({"run", job});
  ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
  // The relative path was resolved against the folder of the job file and not against the working
  // directory.
  const std::string written = folder_ + "/jobs/out/people.pdb";
  EXPECT_NE(ran.out.find("wrote " + written + ": 2 records, 2 fields, source kind 7\n"), std::string::npos) << ran.out;
  // 2 rows of 2 fields make the 4 cells that are compared.
  EXPECT_NE(ran.out.find("checked: 2 rows, 2 fields, 4 of 4 cells equal, 0 differences\n"), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(StoredMemoryFolder(store_, phone, "DEV") + "/Data/" + database_ + ".pdb"),
            test::ReadFileBytes(written));
  ExpectNothingStaged();

  // Only sent: to the Palm user, through a scratch file that goes again.
  std::string error;
  ASSERT_TRUE(AddStoredPalmUser(store_, "Zoe", error)) << error;
  const std::string sendOnly = folder_ + "/jobs/send.job";
  // This job has no output key. For edition 1 the device key names the Palm user.
  test::WriteFileBytes(sendOnly, test::TextBytes("[job]\nsource = dsn:SendItems\ntable = Items\nname = " + database_ +
                                                 "\nedition = 1\ndevice = Zoe\n"));
  const std::string scratch = folder_ + "/tmp";
  fs::create_directories(scratch);
  // The scratch folder is empty and used by this run alone, so anything left in it can only come
  // from this job. The variable is removed before the first assertion, which could otherwise leave
  // the test with it still set.
  setenv("TMPDIR", scratch.c_str(), 1);
  const CommandResult sent = RunCli({"run", sendOnly});
  unsetenv("TMPDIR");
  ASSERT_EQ(sent.exitCode, 0) << sent.out << sent.err;
  CPdbTableFile queued;
  // No exported file remains to compare with, so the queued database is opened and its rows are
  // counted instead.
  ASSERT_TRUE(queued.Open(*StoredPalmQueue(store_, "Zoe") + "/" + database_ + ".pdb"));
  EXPECT_EQ(queued.GetRowCount(), 2);
  EXPECT_TRUE(fs::is_empty(scratch));
  ExpectNothingStaged();

  // A job is refused whole before anything runs.
  const std::string bad = folder_ + "/jobs/bad.job";
  test::WriteFileBytes(bad, test::TextBytes("[job]\nsource = " + dbf + "\ntable = people\noutput = x.pdb\nshell = rm\n"));
  const CommandResult refused = RunCli({"run", bad});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err.rfind("tavrin-cli: " + bad + ": line 5: unknown key 'shell'", 0), 0u) << refused.err;
  EXPECT_FALSE(fs::exists(folder_ + "/jobs/x.pdb"));
}

}  // namespace
}  // namespace tavrin
