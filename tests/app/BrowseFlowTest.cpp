// Browse to desktop files as a user would: a comma-separated folder, a
// dBase folder, an Access file and an Excel workbook through our
// desktop-file driver; the choice of how a workbook is read; the notices
// for an unsupported extension.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>

#include "AppTestSupport.h"
#include "desktop/app/ExcelAccessDlg.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/handheld/PdbTableFile.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// Each test has its own fixture in the same default folder, so TearDown destroys the old one
// before the next SetUp empties that folder.
class BrowseFlow : public ::testing::Test {
 protected:
  void SetUp() override { fx = std::make_unique<CAppFixture>(3); }
  void TearDown() override { fx.reset(); }

  CCheckList* Tables() { return fx->Control<CCheckList>(kIdTableList); }
  CPreviewGridCtrl* Grid() { return fx->Control<CPreviewGridCtrl>(kIdPreviewGrid); }
  QString Query() { return fx->Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText(); }

  // Browses to path; true when the source opened (the driver may not read
  // that kind of file yet: then the reason is in skipReason).
  bool Browse(const std::string& path, std::string& skipReason) {
    // Clearing the record makes asked[0] the file dialog and asked[1] the first notice after it,
    // which the tests index directly.
    fx->prompt.asked.clear();
    fx->prompt.pathAnswers = {path};
    fx->window->OnBrowse();
    // The flag tells that a source is open, not that this call opened it. A test that browses
    // repeatedly therefore relies on its earlier attempts having left none open.
    if (fx->app.sourceOpen) return true;
    for (const std::string& text : fx->prompt.MessageTexts())
      if (text.find("cannot open this kind of file yet") != std::string::npos) skipReason = text;
    return false;
  }
  // Ignores case and anything after the prefix, so "people" matches a row such as "PEOPLE" or
  // "people.csv". Without a match the result is -1, which callers must reject before passing it to
  // Tick.
  int RowStartingWith(const QString& prefix) {
    for (int row = 0; row < Tables()->topLevelItemCount(); ++row)
      if (Tables()->topLevelItem(row)->text(0).startsWith(prefix, Qt::CaseInsensitive)) return row;
    return -1;
  }
  // The click's work is deferred to the table timer, so the grid is ready to check only after that
  // timer stops. A timeout ends this helper but not the calling test.
  void Tick(int row) {
    Tables()->ClickRow(row);
    ASSERT_TRUE(WaitUntil([&] { return !fx->window->TableTimer().isActive(); }));
  }
  // Saves the preview and reads the file back with our reader.
  void SaveAndReadBack(int expectedRows) {
    fx->Control<QLineEdit>(kIdNameEdit)->setText("Export");
    const std::string target = fx->workingFolder + "/export.pdb";
    fx->prompt.asked.clear();
    fx->prompt.pathAnswers = {target};
    fx->window->OnSaveAs();
    // Two records are expected: the save dialog, then the notice that reports the outcome. The
    // size is asserted before the second is read.
    ASSERT_EQ(fx->prompt.asked.size(), 2u);
    EXPECT_EQ(fx->prompt.asked[1].icon, PromptIcon::Information) << fx->prompt.asked[1].text;
    CPdbTableFile file;
    ASSERT_TRUE(file.Open(target));
    EXPECT_EQ(file.GetRowCount(), expectedRows);
    EXPECT_EQ(file.GetColumnCount(), Grid()->Model().columnCount());
  }

  std::unique_ptr<CAppFixture> fx;
};

TEST_F(BrowseFlow, CommaSeparatedFolder) {
  const std::string folder = MakeFolder("csv");
  WriteFile(folder + "/people.csv", "ID,Name,Town\n1,Ann,Leeds\n2,Bob,York\n3,Cid,Hull\n");
  std::string reason;
  ASSERT_TRUE(Browse(folder + "/people.csv", reason)) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_EQ(fx->prompt.asked[0].kind, PromptRecord::Kind::OpenFile);
  ASSERT_EQ(fx->prompt.asked[0].filters.size(), 5u);
  EXPECT_EQ(fx->prompt.asked[0].filters[4].description, "Comma seprater(*.csv)");
  EXPECT_EQ(fx->Control<QComboBox>(kIdSourceCombo)->currentText().toStdString(), folder + "/people.csv");
  // The file type numbers checked in these tests are 1 for Access, 2 for a workbook, 3 for dBase
  // and 5 for comma-separated text.
  EXPECT_EQ(fx->app.odbcConnection.GetFileType(), 5);
  EXPECT_EQ(fx->app.context.sourceIsDbase, 0);
  const int row = RowStartingWith("people");
  ASSERT_GE(row, 0);
  Tick(row);
  ASSERT_NE(Grid()->Reader(), nullptr) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_EQ(Grid()->Model().rowCount(), 3);
  // Rows and columns count from 1 here: row 2, column 2 is the Name of the second record,
  // "2,Bob,York". The heading line is not among the three rows of the model.
  EXPECT_EQ(Grid()->CellText(2, 2), "Bob");
  SaveAndReadBack(3);
}

TEST_F(BrowseFlow, DbaseFolderMarksTheSource) {
  const std::string fixtures = FixturesDir();
  const std::string path = fixtures + "/dbf/dbfread/people.dbf";
  // The samples are optional, so a missing one skips the test rather than failing it.
  if (fixtures.empty() || !fs::exists(path)) GTEST_SKIP() << "public sample " << path << " not present";
  std::string reason;
  ASSERT_TRUE(Browse(path, reason)) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_EQ(fx->app.context.sourceIsDbase, 1);
  EXPECT_EQ(fx->app.odbcConnection.GetFileType(), 3);
  const int row = RowStartingWith("people");
  ASSERT_GE(row, 0);
  Tick(row);
  ASSERT_NE(Grid()->Reader(), nullptr) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_GT(Grid()->Model().rowCount(), 0);
  // The sample's size is not fixed in the test; the saved file must match whatever the preview
  // shows.
  SaveAndReadBack(Grid()->Model().rowCount());
  // Choosing a named data source afterwards leaves the mark set.
  auto* combo = fx->Control<QComboBox>(kIdSourceCombo);
  // Without an entry in the combo box there is nothing to choose, and the check is left out.
  if (combo->count() > 0) {
    fx->window->OnSourceChosen(0);
    EXPECT_EQ(fx->app.context.sourceIsDbase, 1);
  }
}

TEST_F(BrowseFlow, AccessFile) {
  const std::string path = FixturesDir() + "/mdb/jackcess/testV1997.mdb";
  if (FixturesDir().empty() || !fs::exists(path)) GTEST_SKIP() << "public sample " << path << " not present";
  std::string reason;
  // A reason is filled in when the driver's message says it cannot open this kind of file yet, and
  // that skips the test. Any other refusal leaves it empty and fails.
  if (!Browse(path, reason)) {
    if (!reason.empty()) GTEST_SKIP() << "the desktop-file driver does not read Access files yet: " << reason;
    FAIL() << testing::PrintToString(fx->prompt.MessageTexts());
  }
  EXPECT_EQ(fx->app.odbcConnection.GetFileType(), 1);
  ASSERT_GT(Tables()->topLevelItemCount(), 0);
  Tick(0);
  ASSERT_NE(Grid()->Reader(), nullptr) << testing::PrintToString(fx->prompt.MessageTexts());
  SaveAndReadBack(Grid()->Model().rowCount());
}

// An Access file whose tables are all links to other files opens with an
// empty table list; the user is told why and where the tables are.
TEST_F(BrowseFlow, AccessFileOfLinkedTablesSaysWhereTheTablesAre) {
  const std::string path = FixturesDir() + "/mdb/ucanaccess/linked.mdb";
  if (FixturesDir().empty() || !fs::exists(path)) GTEST_SKIP() << "public sample " << path << " not present";
  const std::string copy = MakeFolder("linked") + "/linked.mdb";
  fs::copy_file(path, copy);
  std::string reason;
  ASSERT_TRUE(Browse(copy, reason)) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_EQ(Tables()->topLevelItemCount(), 0);
  // back() on an empty list is undefined, so this has to stop the test first.
  ASSERT_FALSE(fx->prompt.asked.empty());
  const PromptRecord& told = fx->prompt.asked.back();
  EXPECT_EQ(told.icon, PromptIcon::Information);
  EXPECT_NE(told.text.find("links"), std::string::npos) << told.text;
  EXPECT_NE(told.text.find("linkee1.mdb"), std::string::npos) << told.text;
}

TEST_F(BrowseFlow, WorkbookThroughTheDriverOrTheSpreadsheetApplication) {
  const std::string path = FixturesDir() + "/xls/calamine/date.xls";
  if (FixturesDir().empty() || !fs::exists(path)) GTEST_SKIP() << "public sample " << path << " not present";
  // Cancel in the choice ends Browse without a change.
  {
    // The answerer lasts until its block ends, so its single handler cannot reach into the next
    // attempt.
    CModalAnswerer answerer({[](QDialog& dialog) { dialog.reject(); }});
    std::string reason;
    EXPECT_FALSE(Browse(path, reason));
    EXPECT_EQ(answerer.Answered(), 1u);
    // MessageTexts holds the notices and not the file dialog, which was recorded all the same.
    EXPECT_TRUE(fx->prompt.MessageTexts().empty());
  }
  // The spreadsheet application (preselected) is not there: its notice, and
  // no source.
  fx->app.excelApplication.SetPluginLocation(fx->workingFolder + "/no-office-plugin.so");
  {
    CModalAnswerer answerer({[](QDialog& dialog) {
      // The cast is unchecked and rests on the reading choice being the first modal dialog this
      // Browse opens.
      auto& choice = static_cast<CExcelAccessDlg&>(dialog);
      EXPECT_TRUE(choice.AutomationChoice()->isChecked());
      choice.accept();
    }});
    std::string reason;
    EXPECT_FALSE(Browse(path, reason));
    ASSERT_EQ(fx->prompt.MessageTexts().size(), 1u);
    EXPECT_EQ(fx->prompt.asked[1].text, kNoOfficeText);
    EXPECT_EQ(fx->prompt.asked[1].caption, kNoOfficeCaption);
    EXPECT_EQ(fx->prompt.asked[1].icon, PromptIcon::Error);
    // The mark is set by the choice itself and stays 1 although no source opened; the driver route
    // below must bring it back to 0.
    EXPECT_EQ(fx->app.sourceIsExcel, 1u);
  }
  // Through the ODBC driver.
  CModalAnswerer answerer({[](QDialog& dialog) {
    auto& choice = static_cast<CExcelAccessDlg&>(dialog);
    choice.OdbcChoice()->setChecked(true);
    choice.accept();
  }});
  std::string reason;
  if (!Browse(path, reason)) {
    if (!reason.empty()) GTEST_SKIP() << "the desktop-file driver does not read workbooks yet: " << reason;
    FAIL() << testing::PrintToString(fx->prompt.MessageTexts());
  }
  EXPECT_EQ(fx->app.sourceIsExcel, 0u);
  EXPECT_EQ(fx->app.odbcConnection.GetFileType(), 2);
  ASSERT_GT(Tables()->topLevelItemCount(), 0);
  Tick(0);
  ASSERT_NE(Grid()->Reader(), nullptr) << testing::PrintToString(fx->prompt.MessageTexts());
  SaveAndReadBack(Grid()->Model().rowCount());
}

TEST_F(BrowseFlow, UnsupportedExtensionAndCancel) {
  std::string reason;
  const std::string folder = MakeFolder("other");
  WriteFile(folder + "/notes.doc", "x");
  EXPECT_FALSE(Browse(folder + "/notes.doc", reason));
  ASSERT_EQ(fx->prompt.MessageTexts().size(), 1u);
  // The expected text comes from the program's own string table, so a reworded string 1004 does
  // not break the test.
  EXPECT_EQ(fx->prompt.MessageTexts()[0], fx->app.LoadResourceString(1004, true));
  EXPECT_EQ(fx->prompt.asked[1].icon, PromptIcon::Error);
  // Cancel in the file dialog changes nothing.
  fx->prompt.asked.clear();
  // An empty optional plays the part of Cancel in the scripted file dialog.
  fx->prompt.pathAnswers = {std::nullopt};
  fx->window->OnBrowse();
  // The one record is the file dialog itself, which shows that no notice followed the Cancel.
  EXPECT_EQ(fx->prompt.asked.size(), 1u);
  EXPECT_FALSE(fx->app.sourceOpen);
}

}  // namespace
}  // namespace tavrin::test
