// Workbooks read and written through the real office: sheet names, the size
// measured from A1, the texts the office displays, records, writing a block
// back, the saved-on-close rule and the failures the user must learn about.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "platform/ProgramStart.h"
#include "platform/Prompt.h"
#include "tests/workbook/OfficeTestSupport.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

using test::CEnvGuard;

class OfficeWorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workbook.SetPluginLocation(test::PluginPath());
    workbook.SetStartTimeout(120000);
  }

  // Opens a workbook and fails the test when it cannot.
  void OpenOrFail(const std::string& path, int32_t readOnly) {
    ASSERT_FALSE(path.empty()) << "the test workbook could not be made";
    std::string errorText;
    ASSERT_EQ(workbook.Open(path, &errorText, readOnly), 1) << errorText << ": " << workbook.LastError();
    ASSERT_TRUE(prompt.asked.empty());
  }

  std::vector<std::string> Row(int32_t row) {
    std::vector<std::string> texts;
    for (int16_t column = 0; column < reader.GetColumnCount(); ++column) {
      texts.push_back(reader.GetValueText(row, column));
    }
    return texts;
  }

  // The environment first, so the office started by a test sees it and is
  // ended before it is restored. C.UTF-8 exists on every machine (the
  // office needs a real UTF-8 locale for non-ASCII file names) and the
  // office formats in it as in US English.
  CEnvGuard locale{"LC_ALL", "C.UTF-8"};
  CScriptedPrompt prompt;
  CPromptGuard promptGuard{prompt};
  CExcelWorkbook workbook;
  CExcelSheetReader reader;
};

bool ProcessExists(int32_t pid) { return pid > 0 && kill(pid, 0) == 0; }

TEST_F(OfficeWorkbookTest, ListsSheetsAndMeasuresEachFromA1) {
  OpenOrFail(test::TypedWorkbookXls(), 1);
  EXPECT_EQ(workbook.isOpen, 1u);
  EXPECT_EQ(workbook.excelStarted, 1u);
  EXPECT_EQ(workbook.sheetCount, 2);
  std::vector<std::string> names;
  ASSERT_EQ(workbook.ListSheets(names), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"Prices", "Offset"}));

  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  EXPECT_EQ(reader.sheetSelected, 1u);
  EXPECT_EQ(reader.GetColumnCount(), 6);
  EXPECT_EQ(reader.GetRowCount(), 2);
  std::vector<std::string> columnNames;
  for (int16_t column = 0; column < 6; ++column) {
    columnNames.push_back(reader.GetColumnName(column));
    EXPECT_EQ(reader.GetColumnType(column), 1);
    EXPECT_EQ(reader.GetColumnSize(column), 32766);
    EXPECT_EQ(reader.GetColumnDecimals(column), 0);
  }
  EXPECT_EQ(columnNames, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
  // The first sheet row is data row 0: there is no header row.
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Item", "Price", "Share", "Day", "Twice", "Big"}));

  // Cells used only from C3 to D4: the size reaches from A1 to D4, so no
  // used cell is left out and cells keep their sheet positions.
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Offset"), 1);
  EXPECT_EQ(reader.GetColumnCount(), 4);
  EXPECT_EQ(reader.GetRowCount(), 4);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"", "", "C3", "4"}));
  EXPECT_EQ(Row(3), (std::vector<std::string>{"", "", "", "D4"}));

  // Names match exactly; a failed selection leaves no sheet behind.
  for (const char* missing : {"prices", "Prices ", "Nothing"}) {
    EXPECT_EQ(reader.SelectSheet(workbook.Worksheets(), missing), 0) << missing;
    EXPECT_EQ(reader.sheetSelected, 0u);
    EXPECT_EQ(reader.GetColumnCount(), 0);
    EXPECT_EQ(reader.GetRowCount(), 0);
  }
}

TEST_F(OfficeWorkbookTest, ReadsCellsAsTheOfficeDisplaysThem) {
  OpenOrFail(test::TypedWorkbookXls(), 1);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  // Text with a separator and quotes, 3.5 as currency, 12.5 % as percent, a
  // date, a formula (its result takes the currency format of its input) and
  // a grouped number.
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Tea, \"green\"", "$3.50", "12.5%", "2026-12-18", "$7.00", "1,234.50"}));
  // Outside the sheet: nothing.
  EXPECT_EQ(reader.GetValueText(2, 0), "");
  EXPECT_EQ(reader.GetValueText(0, 6), "");
  EXPECT_EQ(reader.GetValueText(-1, 0), "");
}

TEST_F(OfficeWorkbookTest, DisplayedTextsFollowTheUsersLocale) {
  CEnvGuard german("LC_ALL", "de_DE.UTF-8");
  OpenOrFail(test::TypedWorkbookXls(), 1);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  EXPECT_EQ(reader.GetValueText(1, 1), "$3,50");
  EXPECT_EQ(reader.GetValueText(1, 2), "12,5%");
  EXPECT_EQ(reader.GetValueText(1, 5), "1.234,50");
}

TEST_F(OfficeWorkbookTest, BuildsRecordsWithEveryColumnAsDisplayedText) {
  OpenOrFail(test::TypedWorkbookXls(), 1);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  reader.BeginRecords();
  std::vector<uint8_t> record;
  const uint32_t length = reader.BuildRecord(1, record);
  reader.EndRecords();
  std::vector<uint8_t> expected(12, 0);
  const std::vector<std::string> texts = {"Tea, \"green\"", "$3.50", "12.5%", "2026-12-18", "$7.00", "1,234.50"};
  for (size_t column = 0; column < texts.size(); ++column) {
    expected[2 * column] = static_cast<uint8_t>(expected.size() >> 8);
    expected[2 * column + 1] = static_cast<uint8_t>(expected.size() & 0xFF);
    expected.insert(expected.end(), texts[column].begin(), texts[column].end());
    expected.push_back(0);
  }
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(record, expected);

  // Only rows of the sheet make records: the row count is one past the end.
  record = {9};
  EXPECT_EQ(reader.BuildRecord(reader.GetRowCount(), record), 0u);
  EXPECT_TRUE(record.empty());
  EXPECT_EQ(reader.BuildRecord(-1, record), 0u);
  EXPECT_GT(reader.BuildRecord(reader.GetRowCount() - 1, record), 0u);
}

TEST_F(OfficeWorkbookTest, RecordsKeepTextsUpTo32767CharactersAsSingleBytes) {
  // A flat spreadsheet opened directly: a cell of an .xls file cannot hold
  // more than 32767 characters, so the longer one needs another format.
  const std::string folder = test::WorkFolder("long");
  const std::string path = folder + "/long.fods";
  ASSERT_TRUE(test::WriteTextFile(path, test::LongTextsFods()));
  OpenOrFail(path, 0);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Long"), 1);
  ASSERT_EQ(reader.GetColumnCount(), 4);
  ASSERT_EQ(reader.GetRowCount(), 2);
  std::vector<uint8_t> record;
  auto offset = [&](size_t column) { return static_cast<size_t>(record[2 * column] << 8 | record[2 * column + 1]); };
  auto text = [&](size_t column) { return std::string(reinterpret_cast<const char*>(record.data()) + offset(column)); };

  const uint32_t length = reader.BuildRecord(0, record);
  ASSERT_EQ(length, record.size());
  EXPECT_EQ(length, 8u + 32768 + 6 + 8 + 2);
  EXPECT_EQ(offset(0), 8u);
  EXPECT_EQ(text(0), std::string(32767, 'a'));
  // Line breaks stay as they are displayed.
  EXPECT_EQ(text(1), "a b\nc");
  // Records hold Windows-1252; what it lacks becomes '?'.
  EXPECT_EQ(text(2), "Caf\xE9 \x80" "5");
  EXPECT_EQ(text(3), "?");
  // The grid shows the same texts in UTF-8.
  EXPECT_EQ(reader.GetValueText(0, 2), "Caf\xC3\xA9 \xE2\x82\xAC" "5");

  // Only a text longer than 32767 characters is cut, to 32766.
  ASSERT_EQ(reader.BuildRecord(1, record), 8u + 32767 + 3);
  EXPECT_EQ(text(0), std::string(32766, 'b'));
  EXPECT_EQ(reader.GetValueText(1, 0).size(), 32768u);

  // Tabs are not replaced (the office itself keeps no carriage returns in
  // cells: it turns CR LF into LF).
  ASSERT_EQ(reader.WriteBlock({"a\tb", "c\nd"}, 1, 2), 1) << reader.LastError();
  ASSERT_GT(reader.BuildRecord(0, record), 0u);
  EXPECT_EQ(text(0), "a\tb");
  EXPECT_EQ(text(1), "c\nd");
}

TEST_F(OfficeWorkbookTest, WrittenBlockIsSavedWhenOpenedWritable) {
  // A path with a space, a non-ASCII letter and characters that mean
  // something in a URL.
  const std::string folder = test::WorkFolder("write caf\xC3\xA9 #1 %20");
  const std::string path = folder + "/write;1.xls";
  ASSERT_TRUE(test::CopyWholeFile(test::TypedWorkbookXls(), path));
  // Opened writable but left unchanged, the file is not rewritten.
  const std::string original = test::ReadWholeFile(path);
  OpenOrFail(path, 0);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  EXPECT_TRUE(workbook.Close());
  EXPECT_EQ(test::ReadWholeFile(path), original);

  OpenOrFail(path, 0);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  const std::vector<std::string> values = {"x", "1.5", "=2*3", "y", "", "z"};
  ASSERT_EQ(reader.WriteBlock(values, 2, 3), 1) << reader.LastError();
  // The reader shows the sheet as it is now, within the measured size.
  EXPECT_EQ(Row(0), (std::vector<std::string>{"x", "1.5", "6", "", "", ""}));
  EXPECT_TRUE(workbook.Close()) << workbook.LastError();

  OpenOrFail(path, 1);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  // The old cells right of the block were cleared: the sheet is 2 x 3 now.
  EXPECT_EQ(reader.GetColumnCount(), 3);
  EXPECT_EQ(reader.GetRowCount(), 2);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"x", "1.5", "6"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"y", "", "z"}));
  // Other sheets are untouched.
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Offset"), 1);
  EXPECT_EQ(reader.GetValueText(2, 2), "C3");
}

TEST_F(OfficeWorkbookTest, WorkbookOpenedReadOnlyIsClosedUnsaved) {
  const std::string folder = test::WorkFolder("readonly");
  const std::string path = folder + "/readonly.xls";
  ASSERT_TRUE(test::CopyWholeFile(test::TypedWorkbookXls(), path));
  const std::string before = test::ReadWholeFile(path);
  OpenOrFail(path, 1);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  // The office refuses changes to a workbook opened read-only, and Close
  // does not save it.
  EXPECT_EQ(reader.WriteBlock({"changed"}, 1, 1), 0);
  EXPECT_EQ(reader.GetValueText(0, 0), "Item");
  workbook.Close();
  EXPECT_EQ(test::ReadWholeFile(path), before);

  OpenOrFail(path, 1);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  EXPECT_EQ(reader.GetValueText(0, 0), "Item");
  // No lock file is left beside the workbook.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".~lock", 0), std::string::npos) << entry.path();
  }
}

TEST_F(OfficeWorkbookTest, UnopenableWorkbookGivesUnableToConnectAndCloseEndsTheOffice) {
  const std::string folder = test::WorkFolder("unopenable");
  const std::string text = folder + "/notes.txt";
  ASSERT_TRUE(test::WriteTextFile(text, "not a workbook\n"));
  // Files named as workbooks that the office would import as a sheet of
  // text, a table of values or a web page.
  const std::string csv = folder + "/values.xls";
  ASSERT_TRUE(test::WriteTextFile(csv, "Item,Price\nPen,1.5\nInk,2\n"));
  const std::string page = folder + "/page.xls";
  ASSERT_TRUE(test::WriteTextFile(page, "<html><body><table><tr><td>1</td></tr></table></body></html>\n"));
  const std::string binary = folder + "/noise.xls";
  ASSERT_TRUE(test::WriteTextFile(binary, std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\xff\xfe", 12)));
  for (const std::string& path : {folder + "/missing.xls", text, csv, page, binary}) {
    std::string errorText;
    EXPECT_EQ(workbook.Open(path, &errorText, 1), 0) << path;
    EXPECT_EQ(errorText, "Unable To Connect") << path;
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(workbook.isOpen, 0u);
    // The office stays started until Close.
    EXPECT_EQ(workbook.excelStarted, 1u);
    const int32_t pid = workbook.OfficeProcessId();
    EXPECT_TRUE(ProcessExists(pid));
    workbook.Close();
    EXPECT_EQ(workbook.excelStarted, 0u);
    EXPECT_FALSE(ProcessExists(pid));
  }
  // Without a buffer nothing is written anywhere.
  EXPECT_EQ(workbook.Open(folder + "/missing.xls", nullptr, 1), 0);
}

TEST_F(OfficeWorkbookTest, OfficeThatCannotStartSaysWhatHappened) {
  // "Offices" that start but never answer, or crash at once.
  const std::string silent = test::WorkFolder("silent") + "/silent-office";
  ASSERT_TRUE(test::WriteTextFile(silent, "#!/bin/sh\nexec sleep 600\n"));
  ASSERT_EQ(chmod(silent.c_str(), 0700), 0);
  const std::string crashing = test::WorkFolder("crashing") + "/crashing-office";
  ASSERT_TRUE(test::WriteTextFile(crashing, "#!/bin/sh\nkill -SEGV $$\n"));
  ASSERT_EQ(chmod(crashing.c_str(), 0700), 0);
  const struct {
    const char* name;
    std::string program;
    const char* reason;
    const char* message;  // the start of what the user is shown
  } cases[] = {
      {"no office program", "/nonexistent/office/soffice.bin", "cannot be run", "Please Install Office Application."},
      {"office ends at once", "/bin/false", "ended unexpectedly", "The office application crashed"},
      {"office crashes", crashing, "exit code 139", "The office application crashed"},
      {"office never answers", silent, "did not answer", "The office application did not answer"},
  };
  workbook.SetStartTimeout(3000);
  for (const auto& c : cases) {
    CEnvGuard office("TAVRIN_OFFICE_PROGRAM", c.program.c_str());
    prompt.asked.clear();
    std::string errorText;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(workbook.Open(test::TypedWorkbookXls(), &errorText, 1), 0) << c.name;
    // The wait is bounded; an office that ends is noticed at once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.name;
    ASSERT_EQ(prompt.asked.size(), 1u) << c.name;
    EXPECT_EQ(prompt.asked[0].text.rfind(c.message, 0), 0u) << c.name << ": " << prompt.asked[0].text;
    if (std::string(c.message) != kNoOfficeApplicationText) {
      EXPECT_NE(prompt.asked[0].text.find(c.reason), std::string::npos) << c.name << ": " << prompt.asked[0].text;
    }
    EXPECT_EQ(prompt.asked[0].caption, "Mobile Tavrin Plus");
    EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);
    EXPECT_EQ(errorText, "");
    EXPECT_EQ(workbook.excelStarted, 0u);
    EXPECT_NE(workbook.LastError().find(c.reason), std::string::npos) << c.name << ": " << workbook.LastError();
  }
}

// A lock file as an office writes it beside a workbook it has open.
constexpr const char* kOtherOfficeLock = "Jane Doe,jdoe,otherhost,18.12.2026 20:00,file:///home/jdoe/.config/office;";

TEST_F(OfficeWorkbookTest, AWorkbookLockedByAnotherOfficeIsNotOpenedForWritingAndSaysWho) {
  const std::string folder = test::WorkFolder("locked");
  const std::string path = folder + "/prices.xls";
  ASSERT_TRUE(test::CopyWholeFile(test::TypedWorkbookXls(), path));
  const std::string lock = folder + "/.~lock.prices.xls#";
  ASSERT_TRUE(test::WriteTextFile(lock, kOtherOfficeLock));
  const std::string before = test::ReadWholeFile(path);

  std::string errorText;
  EXPECT_EQ(workbook.Open(path, &errorText, 0), 0);
  for (const char* part : {"open in another office application", "Jane Doe (jdoe)", "otherhost", "18.12.2026 20:00",
                           "nothing was written"}) {
    EXPECT_NE(errorText.find(part), std::string::npos) << part << " in " << errorText;
  }
  EXPECT_EQ(workbook.LastError(), errorText);
  EXPECT_EQ(workbook.excelStarted, 0u);
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(test::ReadWholeFile(lock), kOtherOfficeLock);
  // Reading is not writing: the locked workbook opens read-only.
  OpenOrFail(path, 1);
  workbook.Close();
  EXPECT_EQ(test::ReadWholeFile(path), before);

  // Without the other office's lock the program takes the lock itself while
  // the workbook is open for writing, and a second writer is refused.
  ASSERT_TRUE(std::filesystem::remove(lock));
  OpenOrFail(path, 0);
  EXPECT_NE(test::ReadWholeFile(lock).find("Tavrin (process " + std::to_string(getpid()) + ")"), std::string::npos);
  CExcelWorkbook second;
  second.SetPluginLocation(test::PluginPath());
  EXPECT_EQ(second.Open(path, &errorText, 0), 0);
  EXPECT_NE(errorText.find("open in another office application"), std::string::npos) << errorText;
  workbook.Close();
  EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(OfficeWorkbookTest, ALockLeftByAnEndedRunOfThisProgramIsTakenOver) {
  const std::string folder = test::WorkFolder("stale-lock");
  const std::string path = folder + "/prices.xls";
  ASSERT_TRUE(test::CopyWholeFile(test::TypedWorkbookXls(), path));
  // The process id of a child that has ended.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string lock = folder + "/.~lock.prices.xls#";
  ASSERT_TRUE(test::WriteTextFile(lock, "Tavrin (process " + std::to_string(child) + "),someone," + host +
                                            ",01.01.2026 10:00,;"));
  OpenOrFail(path, 0);
  EXPECT_NE(test::ReadWholeFile(lock).find("Tavrin (process " + std::to_string(getpid()) + ")"), std::string::npos);
  workbook.Close();
  EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST(WorkbookLockTest, TheLockFileOfAWorkbookIsReadAsOfficesWriteIt) {
  EXPECT_EQ(WorkbookLockPath("/data/Book 1.xls"), "/data/.~lock.Book 1.xls#");
  EXPECT_EQ(WorkbookLockPath("book.xls"), ".~lock.book.xls#");
  const struct {
    const char* text;
    bool parsed;
    const char* fullName;
    const char* user;
    const char* host;
  } cases[] = {
      {kOtherOfficeLock, true, "Jane Doe", "jdoe", "otherhost"},
      {"Doe\\, Jane\\;,j\\\\d,h;ignored", true, "Doe, Jane;", "j\\d", "h"},
      {",jdoe,host,,;\n", true, "", "jdoe", "host"},
      {"", false, "", "", ""},
      {";", false, "", "", ""},
  };
  for (const auto& c : cases) {
    WorkbookLockOwner owner;
    EXPECT_EQ(ParseWorkbookLock(c.text, owner), c.parsed) << c.text;
    EXPECT_EQ(owner.fullName, c.fullName) << c.text;
    EXPECT_EQ(owner.user, c.user) << c.text;
    EXPECT_EQ(owner.host, c.host) << c.text;
  }
  WorkbookLockOwner owner;
  EXPECT_EQ(LockedWorkbookText("b.xls", owner, false),
            "The workbook b.xls is open in another office application. Close it there and try again; nothing was "
            "written.");
}

TEST_F(OfficeWorkbookTest, CrashedOfficeGivesAClearErrorNotAHang) {
  OpenOrFail(test::TypedWorkbookXls(), 1);
  ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), "Prices"), 1);
  const int32_t pid = workbook.OfficeProcessId();
  ASSERT_TRUE(ProcessExists(pid));
  ASSERT_EQ(kill(pid, SIGKILL), 0);

  // What was read before stays readable.
  EXPECT_EQ(reader.GetValueText(1, 1), "$3.50");
  EXPECT_EQ(reader.SelectSheet(workbook.Worksheets(), "Offset"), 0);
  EXPECT_NE(reader.LastError().find("ended unexpectedly"), std::string::npos) << reader.LastError();
  std::vector<std::string> names;
  EXPECT_EQ(workbook.ListSheets(names), 0);
  workbook.Close();
  EXPECT_EQ(workbook.excelStarted, 0u);
  // The next workbook gets a new office.
  OpenOrFail(test::TypedWorkbookXls(), 1);
  EXPECT_EQ(reader.SelectSheet(workbook.Worksheets(), "Offset"), 1);
}

TEST_F(OfficeWorkbookTest, OfficeEndsWithTheProgramThatStartedIt) {
  // One temporary folder for both runs: the profile the killed run leaves
  // is removed by the next run; folders that are not abandoned profiles of
  // this program stay.
  const std::string temp = test::WorkFolder("probe-tmp");
  const std::vector<std::string> keep = {"tavrin-office-live", "tavrin-office-unowned", "other-program"};
  for (const std::string& name : keep) std::filesystem::create_directories(temp + "/" + name);
  {
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) fields >> field;
    ASSERT_TRUE(test::WriteTextFile(temp + "/tavrin-office-live/owner", std::to_string(getpid()) + " " + field));
  }
  for (const char* how : {"kill", "exit"}) {
    SCOPED_TRACE(how);
    const std::string folder = test::WorkFolder(std::string("probe-") + how);
    CEnvGuard tmpdir("TMPDIR", temp.c_str());
    StartRequest request;
    request.program = TAVRIN_EXIT_PROBE;
    request.arguments = {test::PluginPath(), test::TypedWorkbookXls(), folder + "/pid", how};
    std::string error;
    pid_t probe = 0;
    ASSERT_TRUE(StartProgram(request, error, &probe)) << error;
    const std::optional<int> code = WaitForProgram(probe, 120000);
    ASSERT_TRUE(code.has_value());
    const int32_t office = std::atoi(test::ReadWholeFile(folder + "/pid").c_str());
    ASSERT_GT(office, 0) << "exit code " << *code;
    // Killed, the program leaves the office to the kernel's parent-death
    // signal; ended normally, it ends the office itself.
    for (int wait = 0; wait < 100 && ProcessExists(office); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(ProcessExists(office));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    if (std::string(how) == "kill") {
      // The killed program's profile is left behind.
      EXPECT_EQ(left.size(), keep.size() + 1);
    } else {
      EXPECT_EQ(*code, 0);
      // Its own private profile went with it, and the abandoned one too.
      EXPECT_EQ(left, (std::vector<std::string>{"other-program", "tavrin-office-live", "tavrin-office-unowned"}));
    }
  }
}

TEST_F(OfficeWorkbookTest, AKilledOfficeIsReapedAtOnce) {
  OpenOrFail(test::TypedWorkbookXls(), 1);
  const int32_t pid = workbook.OfficeProcessId();
  ASSERT_TRUE(ProcessExists(pid));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // Nothing is asked of the workbook: the office is gone, not a zombie.
  bool gone = false;
  for (int wait = 0; wait < 100 && !gone; ++wait) {
    gone = !std::filesystem::exists("/proc/" + std::to_string(pid));
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "the office is left as process " << pid;
  // The workbook can no longer be closed in it, but it is let go of.
  workbook.Close();
  EXPECT_EQ(workbook.excelStarted, 0u);
}

}  // namespace
}  // namespace tavrin
