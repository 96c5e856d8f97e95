/*
 * Sends databases to phones through the separate transfer program and checks what arrives in the
 * store. Connect starts the layer, refreshes the list and chooses a phone by its entry; Send fills
 * an edition 2 request whose generator writes the staged file and whose chooser plays a list of
 * rows. SendForEdition only starts the program and hands back its pid, so Finish must wait for it
 * before a test looks at the phone's files. Refused sends are checked for what they leave undone
 * as well as for their box.
 */
#include <gtest/gtest.h>

#include <deque>

#include "desktop/device/DeviceList.h"
#include "desktop/device/DeviceSend.h"
#include "desktop/device/NokiaTransfer.h"
#include "platform/ProgramStart.h"
#include "tests/device/DeviceTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class PhoneSend : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Prepares the folders of edition 2 up front: its files are staged in temp, and WriteFile
    // creates no folders.
    PrepareEditionFolders(2, work);
  }
  void TearDown() override {
    StopDeviceLayer(state, connection);
    DeviceTest::TearDown();
  }

  void Connect(const std::string& entry) {
    StartDeviceLayer(state, connection);
    RefreshDeviceList(state, connection);
    DeviceChosen(state, entry);
    // Drops the boxes of starting and refreshing, so that later checks see only those of the send.
    prompt.asked.clear();
  }

  // Sends a database of size bytes; the target dialog is answered with the
  // lines in rows (OK on each) and then cancelled.
  bool Send(const std::string& name, size_t size, std::deque<int> rows, pid_t* pid) {
    CDeviceSendRequest request;
    request.edition = 2;
    request.workingFolder = work;
    request.databaseName = name;
    request.loadString = Loader();
    request.generate = [&](const std::string& path) {
      generatedPath = path;
      return WriteFile(path, std::string(size, 'd'));
    };
    request.devices = &state;
    request.connection = connection;
    // rows is captured by value and the lambda is mutable, so it uses up its own copy. The first
    // accepted row ends it with true; once all rows are refused it returns false, like a cancelled
    // dialog.
    request.chooseTarget = [&, rows](CTransferTargetModel& model) mutable {
      shownLines = model.Lines();
      while (!rows.empty()) {
        const int row = rows.front();
        rows.pop_front();
        if (model.Accept(row)) return true;
      }
      return false;
    };
    request.startedProgram = pid;
    return SendForEdition(request);
  }

  static int Finish(pid_t pid) {
    // Waits at most 20 seconds. A program that gives no exit code in that time yields -1, so the
    // test fails instead of hanging.
    const auto code = WaitForProgram(pid, 20000);
    return code ? *code : -1;
  }

  CDeviceState state;
  CDeviceConnection connection{state};
  std::string generatedPath;
  std::vector<std::string> shownLines;
};

TEST_F(PhoneSend, CommandLineOfTheTransferProgram) {
  DeviceRecord record;
  record.serialNumber = "354000111";
  // Each field ends with a bar. Without the C++ escapes the target reads \\C:\Data\, followed by
  // the staged path and the serial number in /S. The second case has no serial number and names
  // the phone by its connection in /I instead.
  EXPECT_EQ(BuildFileTransferCommandLine("C:", "/w/temp/Stock.pdb", record),
            "/D:\\\\C:\\Data\\|/P:/w/temp/Stock.pdb|/O:1|/S:354000111|");
  record.serialNumber.clear();
  record.deviceIdText = "7";
  EXPECT_EQ(BuildFileTransferCommandLine("E:", "/w/temp/a b.pdb", record), "/D:\\\\E:\\Data\\|/P:/w/temp/a b.pdb|/O:1|/I:7|");

  // Texts from the phone that would change where the file goes.
  record.serialNumber = "1";
  // The length 2 is given for the text with a NUL because the literal alone would end at the NUL
  // and leave a plain C.
  for (const std::string& root : std::vector<std::string>{"..", ".", "C:\\..", "C:/x", "", std::string("C\0", 2), "C|"}) {
    EXPECT_FALSE(BuildFileTransferCommandLine(root, "/w/temp/x.pdb", record)) << root;
  }
  // The bar in this serial number would end its field early, and the rest would be read as a
  // second /D with another target folder.
  record.serialNumber = "1|/D:\\\\C:\\System\\";
  EXPECT_FALSE(BuildFileTransferCommandLine("C:", "/w/temp/x.pdb", record));
  EXPECT_EQ(FileTransferProgramPath("/w"), "/w/PCSuite/File Transfer");
}

TEST_F(PhoneSend, EachMemoryReceivesTheFileAndTheStagedFileStays) {
  AddPhone("Nokia N95", "111", true);
  Connect("Nokia N95 111");

  pid_t pid = 0;
  // Row 1 is the memory card, so the file belongs below MMC and nothing may appear below DEV.
  ASSERT_TRUE(Send("Stock", 3000, {1}, &pid));
  EXPECT_EQ(generatedPath, work + "/temp/Stock.pdb");
  EXPECT_EQ(shownLines.size(), 2u);
  ASSERT_EQ(Finish(pid), 0);
  EXPECT_EQ(ReadFile(store + "/nokia/phone1/MMC/Data/Stock.pdb"), std::string(3000, 'd'));
  EXPECT_FALSE(fs::exists(store + "/nokia/phone1/DEV/Data/Stock.pdb"));

  // The same name again, now for the phone memory. The 2,000 bytes replace the 3,000 staged
  // before, so a staged file that was not renewed would show in the size.
  ASSERT_TRUE(Send("Stock", 2000, {0}, &pid));
  ASSERT_EQ(Finish(pid), 0);
  EXPECT_EQ(ReadFile(store + "/nokia/phone1/DEV/Data/Stock.pdb"), std::string(2000, 'd'));
  // The staged file stays for the transfer program...
  EXPECT_TRUE(fs::exists(work + "/temp/Stock.pdb"));
  EXPECT_TRUE(prompt.asked.empty());

  // ...until the main window closes; folders inside stay.
  fs::create_directory(work + "/temp/keep");
  // Removes the files directly in temp and leaves its folders alone.
  EmptyStagingFolder(work);
  EXPECT_FALSE(fs::exists(work + "/temp/Stock.pdb"));
  EXPECT_TRUE(fs::is_directory(work + "/temp/keep"));
}

TEST_F(PhoneSend, NameOrSerialWithTheTransferSeparatorIsRefusedBeforeStaging) {
  AddPhone("Nokia N95", "1|2", true);
  Connect("Nokia N95 1|2");
  pid_t pid = 0;
  struct Case {
    const char* name;
    const char* message;
  };
  // The phone's serial number holds the separator in both cases. The first still reports the name,
  // which shows that the name is checked before the serial number.
  for (const Case& c : {Case{"Stock|Old", kNokiaNameSeparatorText}, Case{"Stock", kNokiaSerialSeparatorText}}) {
    prompt.asked.clear();
    generatedPath.clear();
    shownLines.clear();
    EXPECT_FALSE(Send(c.name, 100, {0}, &pid)) << c.name;
    EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{c.message})) << c.name;
    EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);
    // Asked before anything: no target dialog, nothing staged.
    EXPECT_TRUE(shownLines.empty()) << c.name;
    EXPECT_TRUE(generatedPath.empty()) << c.name;
    EXPECT_TRUE(fs::is_empty(work + "/temp")) << c.name;
  }
}

TEST_F(PhoneSend, PhoneWithoutCardOffersItsPhoneMemoryOnly) {
  AddPhone("Nokia E61", "222", false);
  Connect("Nokia E61 222");
  pid_t pid = 0;
  // Without a card the phone memory is the only line, at row 0.
  ASSERT_TRUE(Send("Parts", 10, {0}, &pid));
  ASSERT_EQ(shownLines.size(), 1u);
  EXPECT_EQ(shownLines[0], "Phone Memory [ C: ] Total Memory: 8.000 MB Free Memory: 8.000 MB");
  ASSERT_EQ(Finish(pid), 0);
  EXPECT_TRUE(fs::exists(store + "/nokia/phone1/DEV/Data/Parts.pdb"));
}

TEST_F(PhoneSend, TooLittleFreeSpaceKeepsTheDialogOpenExactlyEnoughIsAccepted) {
  // 1 MB card with 1,048,576 - 4,096 bytes free.
  AddPhone("Nokia N95", "111", true, 8 << 20, 1 << 20);
  // Lies outside Data, yet it takes up room on the card all the same: 1,048,576 - 4,096 leaves
  // 1,044,480 bytes.
  WriteFile(store + "/nokia/phone1/MMC/old.bin", std::string(4096, 'o'));
  Connect("Nokia N95 111");
  const size_t room = (1 << 20) - 4096;

  pid_t pid = 0;
  // One byte too many: row 1 is refused, no further row is left, and the chooser gives up as if
  // the dialog had been cancelled.
  EXPECT_FALSE(Send("Big", room + 1, {1}, &pid));
  EXPECT_EQ(prompt.MessageTexts(),
            (std::vector<std::string>{"You do not have sufficient space for transferring database"}));
  EXPECT_FALSE(fs::exists(store + "/nokia/phone1/MMC/Data/Big.pdb"));

  prompt.asked.clear();
  // The device list holds the figures read at the last refresh.
  ASSERT_TRUE(Send("Big", room, {1}, &pid));
  EXPECT_TRUE(prompt.asked.empty());
  ASSERT_EQ(Finish(pid), 0);
  // The full size shows that a file which exactly fills the card arrives whole.
  EXPECT_EQ(fs::file_size(store + "/nokia/phone1/MMC/Data/Big.pdb"), room);
}

TEST_F(PhoneSend, PhoneWithoutSerialNumberIsNeverConnected) {
  AddPhone("Nokia 6630", "", true);
  Connect("Nokia 6630 ");
  // The phone is listed and selected, so the refusal below comes from its missing serial number
  // and not from an empty choice.
  ASSERT_EQ(state.selectedDevice, 0);
  pid_t pid = 0;
  bool asked = false;
  CDeviceSendRequest request;
  request.edition = 2;
  request.workingFolder = work;
  request.databaseName = "Stock";
  request.generate = [&](const std::string& path) {
    return WriteFile(path, "x");
  };
  request.devices = &state;
  request.connection = connection;
  // Would accept if it were called, since the assignment yields true. asked staying false shows
  // that the connection is checked before the target is offered.
  request.chooseTarget = [&](CTransferTargetModel&) { return asked = true; };
  request.startedProgram = &pid;
  EXPECT_FALSE(SendForEdition(request));
  EXPECT_FALSE(asked);
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{"No device connected"}));
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Information);
  EXPECT_EQ(prompt.asked[0].caption, "Mobile Tavrin");
  EXPECT_TRUE(StoreListFiles(store + "/nokia/phone1/DEV").empty());
}

TEST_F(PhoneSend, FailedGenerationEndsSilently) {
  AddPhone("Nokia N95", "111", true);
  Connect("Nokia N95 111");
  CDeviceSendRequest request;
  request.edition = 2;
  request.workingFolder = work;
  request.databaseName = "Stock";
  // Fails without writing a file. The phone is connected and the chooser would accept, so only
  // this result can end the send. Because asked stays false, generating must come before choosing
  // the target.
  request.generate = [](const std::string&) { return false; };
  request.devices = &state;
  request.connection = connection;
  bool asked = false;
  request.chooseTarget = [&](CTransferTargetModel&) { return asked = true; };
  EXPECT_FALSE(SendForEdition(request));
  EXPECT_FALSE(asked);
  // The send adds no box of its own when generating fails; its false result is all the caller
  // gets.
  EXPECT_TRUE(prompt.asked.empty());
}

}  // namespace
}  // namespace tavrin
