// The stand-ins for the device software as a person or the program meets
// them: the transfer program's refusals, the connectivity API's and the
// remote API's handling of folder names from outside, and the store tool.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "desktop/device/DeviceText.h"
#include "platform/ProgramStart.h"
#include "standins/conapi/ConnApi.h"
#include "tests/device/DeviceTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Gives the tests two ways to act from outside: Transfer hands one command line to the transfer
// program, and Tool runs the store tool through a shell. Results are then read from exit codes,
// from printed text and from the store's folders on disk.
class StandIns : public DeviceTest {
 protected:
  // Gives -1 when the program does not start and when the wait yields no exit code. No test
  // expects -1, so either case fails the comparison at the caller; a failed start also records its
  // reason.
  int Run(const std::string& program, const std::vector<std::string>& arguments) {
    StartRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingFolder = work;
    std::string error;
    pid_t pid = 0;
    if (!StartProgram(request, error, &pid)) {
      ADD_FAILURE() << error;
      return -1;
    }
    const auto code = WaitForProgram(pid, 20000);
    return code ? *code : -1;
  }

  // The whole line travels as one element of the argument list, so its spaces, bars and
  // backslashes need no quoting.
  int Transfer(const std::string& line) { return Run(work + "/PCSuite/File Transfer", {line}); }

  // popen hands the command to a shell, so callers quote names with spaces themselves and may add
  // redirections. Only standard output is captured.
  std::string Tool(const std::string& arguments) {
    std::string output;
    const std::string command = std::string("'") + TAVRIN_DEVICE_TOOL + "' --store '" + store + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "<cannot run>";
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    // pclose waits for the tool to end, so its changes are in the store when this returns. It
    // gives a wait status and not an exit code: exit code 1 typically arrives as 256, which is why
    // the tests only compare it with 0.
    lastStatus = pclose(pipe);
    return output;
  }

  int lastStatus = 0;
};

TEST_F(StandIns, FileTransferCopiesRefusesAndOverwrites) {
  // The last argument limits the card to 4,096 bytes, and the file sizes below are chosen around
  // that limit.
  AddPhone("Nokia N95", "111", true, 8 << 20, 4096);
  AddPhone("Nokia 6630", "", false);
  const std::string file = work + "/Stock.pdb";
  WriteFile(file, std::string(4000, 'a'));
  const std::string card = store + "/nokia/phone1/MMC/Data/Stock.pdb";

  EXPECT_EQ(Transfer("/D:\\\\E:\\Data\\|/P:" + file + "|/O:1|/S:111|"), 0);
  EXPECT_EQ(fs::file_size(card), 4000u);
  // Without /O:1 an existing file stays.
  EXPECT_EQ(Transfer("/D:\\\\E:\\Data\\|/P:" + file + "|/S:111|"), 5);
  // Overwriting counts the old file's room as free: 4,096 bytes in all.
  WriteFile(file, std::string(4096, 'b'));
  // With 4,000 bytes stored only 96 are left, so the new 4,096 fit only because the old 4,000 are
  // given back.
  EXPECT_EQ(Transfer("/D:\\\\E:\\Data\\|/P:" + file + "|/O:1|/S:111|"), 0);
  EXPECT_EQ(ReadFile(card), std::string(4096, 'b'));
  WriteFile(file, std::string(4097, 'c'));
  EXPECT_EQ(Transfer("/D:\\\\E:\\Data\\|/P:" + file + "|/O:1|/S:111|"), 4);
  // The refused copy left the old content whole, so room must be checked before the existing file
  // is touched.
  EXPECT_EQ(ReadFile(card), std::string(4096, 'b'));

  // By connection for the phone without serial number.
  EXPECT_EQ(Transfer("/D:\\\\C:\\Data\\|/P:" + file + "|/O:1|/I:2|"), 0);
  EXPECT_TRUE(fs::exists(store + "/nokia/phone2/DEV/Data/Stock.pdb"));

  // Unknown phones and memories, folders that would leave the memory, and
  // broken command lines.
  const struct {
    std::string line;
    // Expected exit code: 3 for a phone, memory or folder that cannot be used, 6 for a missing
    // source file, 2 for a line that lacks /D or the phone, or has an unknown option.
    int code;
  } refused[] = {
      {"/D:\\\\C:\\Data\\|/P:" + file + "|/S:999|", 3},
      {"/D:\\\\Z:\\Data\\|/P:" + file + "|/S:111|", 3},
      {"/D:\\\\C:\\..\\..\\|/P:" + file + "|/O:1|/S:111|", 3},
      {"/D:\\\\C:\\Data\\..\\..\\..\\|/P:" + file + "|/O:1|/S:111|", 3},
      {"/D:\\\\C:\\No Folder\\|/P:" + file + "|/S:111|", 3},
      {"/D:\\\\C:\\Data\\|/P:" + work + "/missing.pdb|/S:111|", 6},
      {"/P:" + file + "|/S:111|", 2},
      {"/D:\\\\C:\\Data\\|/P:" + file + "|", 2},
      {"/X:1|/D:\\\\C:\\Data\\|/P:" + file + "|/S:111|", 2},
  };
  for (const auto& c : refused) EXPECT_EQ(Transfer(c.line), c.code) << c.line;
  // Both climbing targets lead here: from phone1/DEV two steps up, or from phone1/DEV/Data three
  // steps up, is the nokia folder. The next check covers one step further.
  EXPECT_FALSE(fs::exists(store + "/nokia/Stock.pdb"));
  EXPECT_FALSE(fs::exists(store + "/Stock.pdb"));
}

TEST_F(StandIns, ConnectivityApiRefusesFolderNamesThatLeaveThePhone) {
  AddPhone("Nokia N95", "111", true);
  ASSERT_EQ(CONAInitialize(CONA_API_VERSION, u"Nokia", nullptr), CONA_OK);
  uint32_t media = CONA_MEDIA_ANY, id = 0;
  CONAHandle fileSystem = 0, find = 0;
  ASSERT_EQ(CONAOpenFS(u"111", &media, &fileSystem, &id), CONA_OK);
  EXPECT_EQ(CONAFindBegin(fileSystem, CONA_FIND_USE_MEMORY_TYPE, &find, u"\\\\C:\\..\\..\\"), ECONA_FOLDER_NAME_INVALID);
  // Split at backslashes, "Data/../.." is a single piece that is not "..", yet the host would read
  // its slashes as separators. Slashes inside a name therefore have to be refused too.
  EXPECT_EQ(CONAFindBegin(fileSystem, CONA_FIND_USE_MEMORY_TYPE, &find, u"\\\\C:\\Data/../..\\"),
            ECONA_FOLDER_NAME_INVALID);
  EXPECT_EQ(CONAFindBegin(fileSystem, CONA_FIND_USE_MEMORY_TYPE, &find, u"\\\\Q:\\Data\\"), ECONA_FOLDER_NOT_FOUND);
  // The roots with their memory types, then the end of the list.
  ASSERT_EQ(CONAFindBegin(fileSystem, CONA_FIND_USE_MEMORY_TYPE, &find, u"\\\\"), CONA_OK);
  CONAFolderInfo folder;
  ASSERT_EQ(CONAFindNextFolder(find, &folder), CONA_OK);
  EXPECT_EQ(FromDeviceText(folder.name), "C:");
  EXPECT_EQ(FromDeviceText(folder.memoryType), "DEV");
  // The same structure is filled again by the next call, so what it holds is released first.
  EXPECT_EQ(CONAFreeFolderinfoStructure(&folder), CONA_OK);
  ASSERT_EQ(CONAFindNextFolder(find, &folder), CONA_OK);
  EXPECT_EQ(FromDeviceText(folder.memoryType), "MMC");
  EXPECT_EQ(CONAFreeFolderinfoStructure(&folder), CONA_OK);
  EXPECT_EQ(CONAFindNextFolder(find, &folder), ECONA_ALL_LISTED);
  EXPECT_EQ(CONAFindEnd(find), CONA_OK);
  // A search handle can be ended once; a second end has to be reported as an error.
  EXPECT_EQ(CONAFindEnd(find), ECONA_INVALID_HANDLE);
  EXPECT_EQ(CONACloseFS(fileSystem), CONA_OK);
  EXPECT_EQ(CONAUninitialize(0), CONA_OK);
  EXPECT_EQ(CONAInitialize(12, u"Nokia", nullptr), ECONA_UNSUPPORTED_API_VERSION);
}

TEST_F(StandIns, StoreRefusesUnsafeNamesAndPaths) {
  std::string error;
  // The explicit length 3 keeps the NUL inside the name; built from the bare literal, the string
  // would stop at "a", an ordinary name.
  for (const std::string& user : std::vector<std::string>{"../x", "a/b", "..", ".", std::string("a\0b", 3), "two\nlines"}) {
    EXPECT_FALSE(AddStoredPalmUser(store, user, error)) << user;
  }
  EXPECT_TRUE(ListStoredPalmUsers(store).empty());
  EXPECT_FALSE(StoredPalmQueue(store, "../x"));
  EXPECT_FALSE(RemoveStoredDevice(store, "../nokia", error));
  EXPECT_EQ(WinMobileHostPath("/fs", "\\IPSM\\My Documents\\a.pdb"), "/fs/IPSM/My Documents/a.pdb");
  EXPECT_EQ(WinMobileHostPath("/fs", "\\"), "/fs");
  // Pieces are judged one by one, not by where the path ends up: "\.\x" stays inside the root and
  // is still refused. A path must also start with a backslash, which rules out the empty one.
  for (const std::string& path : std::vector<std::string>{"\\..\\x", "\\a\\..\\..\\x", "\\a/b", "\\.\\x", "relative", "",
                                 std::string("\\a\0b", 4)}) {
    EXPECT_FALSE(WinMobileHostPath("/fs", path)) << path;
  }
}

TEST_F(StandIns, StoreToolAddsListsAndRemoves) {
  // The tool prints the new id, which later commands take. Phones and Windows Mobile devices are
  // numbered separately.
  EXPECT_EQ(Tool("add-phone 'Nokia N95' --serial 111 --card-total 2M"), "phone1\n");
  EXPECT_EQ(Tool("add-phone 'Nokia 6630' --no-card --phone-total 512K"), "phone2\n");
  EXPECT_EQ(Tool("add-winmobile iPAQ"), "device1\n");
  Tool("add-palm-user 'Ann Lee'");
  EXPECT_EQ(lastStatus, 0);
  Tool("add-palm-user ../evil 2>/dev/null");
  EXPECT_NE(lastStatus, 0);
  Tool("add-phone 2>/dev/null");
  EXPECT_NE(lastStatus, 0);

  const auto phones = ListStoredPhones(store);
  ASSERT_EQ(phones.size(), 2u);
  // Size suffixes are binary: 2M is 2,097,152 bytes and 512K is 524,288.
  EXPECT_EQ(phones[0].card.total, 2u << 20);
  EXPECT_FALSE(phones[1].card.present);
  EXPECT_EQ(phones[1].phone.total, 512u << 10);
  const std::string list = Tool("list");
  EXPECT_NE(list.find("phone2 \"Nokia 6630\" serial \"\" connection 2"), std::string::npos) << list;
  EXPECT_NE(list.find("device1 \"iPAQ\""), std::string::npos) << list;
  EXPECT_NE(list.find("  Ann Lee"), std::string::npos) << list;

  // Files are placed straight in the store, so "received" has to turn host folders back into
  // device paths, such as MMC into E:.
  WriteFile(store + "/nokia/phone1/MMC/Data/Stock.pdb", "x");
  WriteFile(store + "/winmobile/device1/fs/IPSM/My Documents/Parts.pdb", "x");
  const std::string received = Tool("received");
  EXPECT_NE(received.find("\\\\E:\\Data\\Stock.pdb"), std::string::npos) << received;
  EXPECT_NE(received.find("\\IPSM\\My Documents\\Parts.pdb"), std::string::npos) << received;

  Tool("remove phone1");
  EXPECT_EQ(lastStatus, 0);
  Tool("remove-palm-user 'Ann Lee'");
  EXPECT_EQ(lastStatus, 0);
  Tool("connectivity off");
  EXPECT_FALSE(IsConnectivityAvailable(store));
  // Only phone1 is gone: switching connectivity off leaves phone2 in the store.
  EXPECT_EQ(ListStoredPhones(store).size(), 1u);
  EXPECT_TRUE(ListStoredPalmUsers(store).empty());
}

}  // namespace
}  // namespace tavrin
