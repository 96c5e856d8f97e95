// Writing a backup copy back into a workbook through the real office: the
// sheet of the backup's table gets the backup's texts from A1; a workbook
// without that sheet is left alone and the restore says nothing was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "platform/Prompt.h"
#include "tests/workbook/OfficeTestSupport.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

// The first row of a sheet as python3-xlrd reads the file, values joined
// by '|': a reader that shares nothing with the office.
std::string XlrdFirstRow(const std::string& path, const std::string& sheet) {
  // The script goes between double quotes on the shell's command line, so it uses only single
  // quotes itself and contains nothing that the shell would expand there.
  const std::string script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_name(sys.argv[2])\n"
      "print('|'.join(str(c.value) for c in s.row(0)))\n";
  // Error output is joined to the normal output, so a Python failure appears in the returned text.
  // The path and the sheet name stand in single quotes and must not contain one.
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + sheet + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// Every displayed text of a sheet, row by row.
std::vector<std::vector<std::string>> SheetTexts(const std::string& path, const std::string& sheet) {
  CExcelWorkbook workbook;
  workbook.SetPluginLocation(test::PluginPath());
  workbook.SetStartTimeout(60000);
  std::vector<std::vector<std::string>> rows;
  // The last argument is 1 where the workbook is only read and 0 in Scribble, which writes. A
  // workbook that does not open gives an empty list, as does a missing sheet, so callers check the
  // size before they index.
  if (!workbook.Open(path, nullptr, 1)) return rows;
  CExcelSheetReader reader;
  if (reader.SelectSheet(workbook.Worksheets(), sheet)) {
    for (int32_t row = 0; row < reader.GetRowCount(); ++row) {
      rows.emplace_back();
      for (int16_t column = 0; column < reader.GetColumnCount(); ++column) {
        rows.back().push_back(reader.GetValueText(row, column));
      }
    }
  }
  // The reader works on a sheet of the workbook, so it is closed first; the helpers below keep the
  // same order.
  reader.Close();
  workbook.Close();
  return rows;
}

class RestoreWorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The made workbook is only copied from. The tests overwrite and restore their own book.xls,
    // so one test's changes do not reach the next.
    const std::string& made = test::TypedWorkbookXls();
    ASSERT_FALSE(made.empty()) << "the test workbook could not be made";
    folder_ = test::WorkFolder("restore-workbook");
    book_ = folder_ + "/book.xls";
    ASSERT_TRUE(test::CopyWholeFile(made, book_));
  }

  // A backup of the sheet, made as Save As makes one of a workbook read
  // through the office.
  void MakeBackup(const std::string& sheet, const std::string& path) {
    CAppContext context;
    context.edition = 2;
    // A sheet has no SQL, so its bare name stands where a database source would have its query.
    // The restore later gets the same bare name back from CurrentContentQuery.
    context.currentSql = sheet;
    context.currentTableName = sheet;
    CExcelWorkbook workbook;
    workbook.SetPluginLocation(test::PluginPath());
    workbook.SetStartTimeout(60000);
    ASSERT_EQ(workbook.Open(book_, nullptr, 1), 1) << workbook.LastError();
    CExcelSheetReader reader;
    ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), sheet), 1);
    GenerationSource source;
    // The path saved here is the only thing that leads ReopenBackupSource back to the workbook,
    // and the first test checks that it equals book_.
    source.sourceText = workbook.workbookPath;
    source.sourceIsExcel = true;
    GenerationReport report;
    ASSERT_TRUE(GenerateDatabase(reader, path, sheet, context, source, GenerationHooks{}, report)) << report.errorText;
    EXPECT_EQ(report.sourceKind, kSourceKindPlain);
    reader.Close();
    workbook.Close();
  }

  // Overwrites the sheet with one cell.
  void Scribble(const std::string& sheet) {
    CExcelWorkbook workbook;
    workbook.SetPluginLocation(test::PluginPath());
    workbook.SetStartTimeout(60000);
    ASSERT_EQ(workbook.Open(book_, nullptr, 0), 1) << workbook.LastError();
    CExcelSheetReader reader;
    ASSERT_EQ(reader.SelectSheet(workbook.Worksheets(), sheet), 1);
    ASSERT_EQ(reader.WriteBlock({"scribbled"}, 1, 1), 1) << reader.LastError();
    reader.Close();
    // Closing is checked here, unlike in MakeBackup, because the tests depend on the scribble
    // having reached the file.
    ASSERT_TRUE(workbook.Close()) << workbook.LastError();
  }

  // Members are built before SetUp runs, so the locale is set before the workbook is made or an
  // office is started for the test.
  test::CEnvGuard locale_{"LC_ALL", "C.UTF-8"};
  CScriptedPrompt prompt_;
  // Declared after prompt_ so that the guard is destroyed first and never outlives the prompt it
  // refers to.
  CPromptGuard promptGuard_{prompt_};
  std::string folder_;
  std::string book_;
};

TEST_F(RestoreWorkbookTest, TheSheetGetsTheBackupTextsBack) {
  const std::vector<std::vector<std::string>> before = SheetTexts(book_, "Prices");
  ASSERT_EQ(before.size(), 2u);
  // Taken before the scribble with a reader independent of the office, so the final comparison
  // does not rest on the office agreeing with itself.
  const std::string headerRow = XlrdFirstRow(book_, "Prices");
  const std::string backupPath = folder_ + "/prices.pdb";
  MakeBackup("Prices", backupPath);
  Scribble("Prices");
  // Shows that the scribble took effect; otherwise the comparisons at the end would hold even if
  // the restore wrote nothing.
  ASSERT_EQ(SheetTexts(book_, "Prices")[0][0], "scribbled");
  ASSERT_NE(XlrdFirstRow(book_, "Prices"), headerRow);

  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(backupPath));
  const SourceInformation source = backup.ReadSourceBlock().information;
  EXPECT_EQ(source.sourceText, book_);
  CAppContext context;
  CRestoreSourceHost host(context);
  host.SetPluginLocation(test::PluginPath());
  // No login function is supplied, since a workbook source opens without asking for one.
  ASSERT_EQ(ReopenBackupSource(host, source, {}), ReopenResult::Opened);
  EXPECT_TRUE(host.SourceIsExcel());
  EXPECT_EQ(CurrentContentQuery(host, source), "Prices");
  ASSERT_TRUE(host.FetchContents("Prices", nullptr));
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source);
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  // Both rows of the sheet count, the header row among them, because the copy's texts start at the
  // first cell.
  EXPECT_EQ(outcome.rows, 2);
  std::string error;
  // The source is closed before the checks, which open the file anew, once through a second office
  // workbook and once with xlrd.
  ASSERT_TRUE(host.CloseSource(&error)) << error;

  // The values go in as typed texts: texts read back as they were shown;
  // the formula's shown "$7.00" is now the number it reads as.
  const std::vector<std::vector<std::string>> after = SheetTexts(book_, "Prices");
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(after[0].size(), before[0].size());
  EXPECT_EQ(after[0], before[0]);
  // The second row is compared cell by cell because its fifth cell, index 4, is expected to change
  // from a formatted amount to a plain number.
  EXPECT_EQ(after[1][0], before[1][0]);
  EXPECT_EQ(before[1][4], "$7.00");
  EXPECT_EQ(after[1][4], "7");
  EXPECT_EQ(XlrdFirstRow(book_, "Prices"), headerRow);
  // No question may come up during the whole round trip; the scripted prompt would have recorded
  // it.
  EXPECT_TRUE(prompt_.asked.empty());
}

TEST_F(RestoreWorkbookTest, AWorkbookOpenInAnotherOfficeIsRefusedWithWhoHasIt) {
  const std::string backupPath = folder_ + "/prices.pdb";
  MakeBackup("Prices", backupPath);
  Scribble("Prices");
  // LibreOffice keeps a lock file of this form beside an open document: the document's name
  // between .~lock. and #. Its fields are separated by commas, and the expected reason is built
  // from the first three: name, user and host.
  const std::string lock = folder_ + "/.~lock.book.xls#";
  ASSERT_TRUE(test::WriteTextFile(lock, "Jane Doe,jdoe,otherhost,18.12.2026 20:00,file:///home/jdoe/office;"));
  // Taken after the scribble, so the file differs from the copy and a restore that went ahead
  // would change these bytes.
  const std::string before = test::ReadWholeFile(book_);
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(backupPath));
  const SourceInformation source = backup.ReadSourceBlock().information;
  CAppContext context;
  CRestoreSourceHost host(context);
  host.SetPluginLocation(test::PluginPath());
  std::string reason;
  EXPECT_EQ(ReopenBackupSource(host, source, {}, &reason), ReopenResult::Refused);
  EXPECT_NE(reason.find("open in another office application by Jane Doe (jdoe) on otherhost"), std::string::npos)
      << reason;
  EXPECT_FALSE(host.SourceOpen());
  // After the refusal the host has no source open, and a restore attempted all the same must fail
  // without touching the file.
  EXPECT_EQ(RestoreBackupInto(host, backup, source).restored, false);
  EXPECT_EQ(test::ReadWholeFile(book_), before);
  EXPECT_TRUE(prompt_.asked.empty());
}

TEST_F(RestoreWorkbookTest, AWorkbookWithoutTheSheetIsLeftAloneAndTheRestoreSaysSo) {
  const std::string backupPath = folder_ + "/prices.pdb";
  MakeBackup("Prices", backupPath);
  // Another sheet of the same workbook serves as the witness that nothing was written elsewhere.
  const std::vector<std::vector<std::string>> offset = SheetTexts(book_, "Offset");
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(backupPath));
  SourceInformation source = backup.ReadSourceBlock().information;
  // Only the information in memory is changed. The workbook's path stays valid, so the source
  // opens and the missing sheet is first noticed by the restore.
  source.tableName = "Missing";
  CAppContext context;
  CRestoreSourceHost host(context);
  host.SetPluginLocation(test::PluginPath());
  ASSERT_EQ(ReopenBackupSource(host, source, {}), ReopenResult::Opened);
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source);
  EXPECT_FALSE(outcome.restored);
  EXPECT_EQ(outcome.errorText, "The workbook has no sheet named 'Missing'; nothing was written.");
  ASSERT_TRUE(host.CloseSource());
  EXPECT_EQ(SheetTexts(book_, "Offset"), offset);
}

}  // namespace
}  // namespace tavrin
