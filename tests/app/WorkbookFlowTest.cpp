// A workbook read through the spreadsheet application (the real office
// behind its plugin), from the main window as a user would: Browse with the
// access choice, the sheet list, one sheet at a time as the preview, Save As,
// a sheet that cannot be fetched, and the office ended when another source
// is opened; a backup of a sheet written back into the application's
// workbook. Skipped where the office or its plugin is not installed.
#include <gtest/gtest.h>
#include <signal.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>

#include "AppTestSupport.h"
#include "desktop/app/ExcelAccessDlg.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/restore/AppRestoreHost.h"
#include "desktop/db/ConnectText.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/PdbTableFile.h"
#include "tests/workbook/OfficeTestSupport.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

bool ProcessExists(int32_t pid) { return pid > 0 && kill(pid, 0) == 0; }

TEST(WorkbookFlow, OneSheetAtATimeThroughTheOffice) {
  if (!fs::exists(PluginPath()) || !fs::exists(TAVRIN_OFFICE_PROGRAM))
    GTEST_SKIP() << "the office (" << TAVRIN_OFFICE_PROGRAM << ") or its plugin is not installed";
  // The office formats as in US English under C.UTF-8; it is started after
  // this and ended before it is undone.
  CEnvGuard locale("LC_ALL", "C.UTF-8");
  const std::string workbook = TypedWorkbookXls();
  ASSERT_FALSE(workbook.empty()) << "the test workbook could not be made";
  // Not "work": the test workbook lies below that folder.
  CAppFixture fx(3, "window");
  fx.app.excelApplication.SetPluginLocation(PluginPath());
  fx.app.excelApplication.SetStartTimeout(60000);

  // Browse: the spreadsheet application is the preselected way.
  fx.prompt.pathAnswers = {workbook};
  CModalAnswerer answerer({[](QDialog& dialog) {
    auto& choice = static_cast<CExcelAccessDlg&>(dialog);
    EXPECT_TRUE(choice.AutomationChoice()->isChecked());
    choice.accept();
  }});
  fx.window->OnBrowse();
  ASSERT_EQ(answerer.Answered(), 1u);
  ASSERT_EQ(fx.app.sourceOpen, 1u) << testing::PrintToString(fx.prompt.MessageTexts()) << " "
                                   << fx.app.excelApplication.LastError();
  EXPECT_EQ(fx.app.sourceIsExcel, 1u);
  EXPECT_EQ(fx.Control<QComboBox>(kIdSourceCombo)->currentText().toStdString(), workbook);
  auto* tables = fx.Control<CCheckList>(kIdTableList);
  ASSERT_EQ(tables->topLevelItemCount(), 2);
  EXPECT_EQ(tables->headerItem()->text(0).toStdString(), fx.app.LoadResourceString(314, false));
  EXPECT_EQ(tables->topLevelItem(0)->text(0), "Prices");
  EXPECT_EQ(tables->topLevelItem(1)->text(0), "Offset");
  const int32_t office = fx.app.excelApplication.OfficeProcessId();
  EXPECT_TRUE(ProcessExists(office));
  fx.prompt.asked.clear();

  // Ticking a sheet previews it: the query is its name and cannot be edited.
  auto tick = [&](int row) {
    tables->ClickRow(row);
    ASSERT_TRUE(WaitUntil([&] { return !fx.window->TableTimer().isActive(); }));
  };
  tick(0);
  auto* query = fx.Control<QPlainTextEdit>(kIdQueryEdit);
  EXPECT_EQ(query->toPlainText(), "Prices");
  EXPECT_TRUE(query->isReadOnly());
  EXPECT_EQ(fx.Control<CCheckList>(kIdFieldList)->topLevelItemCount(), 0);
  auto* grid = fx.Control<CPreviewGridCtrl>(kIdPreviewGrid);
  ASSERT_EQ(grid->Reader(), &fx.app.excelSheetReader) << testing::PrintToString(fx.prompt.MessageTexts());
  EXPECT_EQ(grid->Model().rowCount(), 2);
  EXPECT_EQ(grid->Model().columnCount(), 6);
  EXPECT_EQ(grid->Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "B");
  EXPECT_EQ(grid->Model().data(grid->Model().index(1, 1), Qt::DisplayRole).toString(), "$3.50");
  EXPECT_EQ(fx.Control<QLineEdit>(kIdNameEdit)->text(), "Prices");
  EXPECT_TRUE(fx.prompt.asked.empty()) << testing::PrintToString(fx.prompt.MessageTexts());

  // A second sheet is refused and unticked; the preview stays.
  tick(1);
  ASSERT_EQ(fx.prompt.MessageTexts(), (std::vector<std::string>{fx.app.LoadResourceString(1003, true)}));
  EXPECT_EQ(fx.prompt.asked[0].icon, PromptIcon::Information);
  EXPECT_FALSE(tables->Ticked(1));
  EXPECT_TRUE(tables->Ticked(0));
  EXPECT_EQ(query->toPlainText(), "Prices");
  EXPECT_EQ(grid->Reader(), &fx.app.excelSheetReader);

  // Save As writes the displayed texts with the workbook as the source.
  const std::string target = fx.workingFolder + "/prices.pdb";
  fx.prompt.asked.clear();
  fx.prompt.pathAnswers = {target};
  fx.window->OnSaveAs();
  ASSERT_EQ(fx.prompt.asked.size(), 2u);
  EXPECT_EQ(fx.prompt.asked[1].icon, PromptIcon::Information) << fx.prompt.asked[1].text;
  {
    CPdbTableFile file;
    ASSERT_TRUE(file.Open(target));
    EXPECT_EQ(file.GetRowCount(), 2);
    ASSERT_EQ(file.GetColumnCount(), 6);
    ASSERT_TRUE(file.SelectRow(1));
    EXPECT_EQ(file.GetValueText(1, 0), "Tea, \"green\"");
    EXPECT_EQ(file.GetValueText(1, 1), "$3.50");
    const SourceBlock source = file.ReadSourceBlock();
    EXPECT_EQ(source.information.sourceText, workbook);
    EXPECT_EQ(source.information.tableName, "Prices");
    EXPECT_EQ(source.information.kind, 4);
  }

  // A sheet that is not there: the fixed text, and no reader.
  std::string error;
  EXPECT_EQ(fx.app.FetchContents("prices", &error), 0u);
  EXPECT_EQ(error, "Unable to Fetch Contents");
  EXPECT_EQ(fx.app.GetActiveReader(), nullptr);
  EXPECT_EQ(fx.app.sourceOpen, 1u);

  // Another source closes the workbook and ends the office.
  const std::string folder = MakeFolder("csv");
  WriteFile(folder + "/a.csv", "X\n1\n");
  ASSERT_TRUE(fx.app.OpenSource(folder, "", "", 5, error, true)) << error;
  EXPECT_EQ(fx.app.sourceIsExcel, 0u);
  EXPECT_EQ(fx.app.excelApplication.isOpen, 0u);
  EXPECT_TRUE(WaitUntil([&] { return !ProcessExists(office); }, 10000));
}

// Every shown text of a sheet of the workbook, row by row, read through the
// application (read-only).
std::vector<std::vector<std::string>> SheetTexts(CTavrinApp& app, const std::string& path, const std::string& sheet) {
  std::vector<std::vector<std::string>> rows;
  std::string error;
  if (!app.OpenSource(path, "", "", kSourceExcelWorkbook, error, true) || !app.FetchContents(sheet, &error)) {
    ADD_FAILURE() << error;
    return rows;
  }
  CTableReader* reader = app.GetActiveReader();
  for (int32_t row = 0; row < reader->GetRowCount(); ++row) {
    rows.emplace_back();
    for (int16_t column = 0; column < reader->GetColumnCount(); ++column)
      rows.back().push_back(reader->GetValueText(row, column));
  }
  app.CloseSource(0);
  return rows;
}

// The Restore dialog's view of the application's source: a backup of a
// sheet, saved by the program, is written back into the workbook that the
// application reopens for it (writable, so that closing saves it).
TEST(WorkbookFlow, ABackupIsWrittenBackIntoTheApplicationsWorkbook) {
  if (!fs::exists(PluginPath()) || !fs::exists(TAVRIN_OFFICE_PROGRAM))
    GTEST_SKIP() << "the office (" << TAVRIN_OFFICE_PROGRAM << ") or its plugin is not installed";
  CEnvGuard locale("LC_ALL", "C.UTF-8");
  const std::string& made = TypedWorkbookXls();
  ASSERT_FALSE(made.empty()) << "the test workbook could not be made";
  const std::string book = MakeFolder("restore-book") + "/book.xls";
  ASSERT_TRUE(CopyWholeFile(made, book));
  CAppFixture fx(2, "restore-window");
  CTavrinApp& app = fx.app;
  app.excelApplication.SetPluginLocation(PluginPath());
  app.excelApplication.SetStartTimeout(60000);

  const std::vector<std::vector<std::string>> before = SheetTexts(app, book, "Prices");
  ASSERT_EQ(before.size(), 2u);
  // The backup, as Save As makes it of the previewed sheet.
  const std::string backupPath = MakeFolder("restore-backup") + "/Prices.pdb";
  std::string error;
  ASSERT_TRUE(app.OpenSource(book, "", "", kSourceExcelWorkbook, error, true)) << error;
  ASSERT_TRUE(app.FetchContents("Prices", &error)) << error;
  app.context.currentSql = "Prices";
  app.context.currentTableName = "Prices";
  GenerationReport report;
  ASSERT_TRUE(GenerateDatabase(*app.GetActiveReader(), backupPath, "Prices", app.context, app.GenerationSourceOf(),
                               GenerationHooks{}, report))
      << report.errorText;
  // The sheet changes afterwards.
  ASSERT_TRUE(app.OpenSource(book, "", "", kSourceExcelWorkbook, error, false)) << error;
  ASSERT_TRUE(app.FetchContents("Prices", &error));
  ASSERT_EQ(app.excelSheetReader.WriteBlock({"scribbled"}, 1, 1), 1) << app.excelSheetReader.LastError();
  app.CloseSource(0);
  ASSERT_EQ(SheetTexts(app, book, "Prices")[0][0], "scribbled");

  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(backupPath));
  const SourceInformation source = backup.ReadSourceBlock().information;
  CAppRestoreHost host(app);
  ASSERT_EQ(ReopenBackupSource(host, source, {}), ReopenResult::Opened);
  EXPECT_EQ(app.sourceIsExcel, 1u);
  ASSERT_TRUE(host.FetchContents(CurrentContentQuery(host, source), &error)) << error;
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source);
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_EQ(outcome.rows, 2);
  EXPECT_EQ(app.GetActiveReader(), nullptr) << "the sheet's rows were let go before the write";
  app.CloseSource(0);
  const std::vector<std::vector<std::string>> after = SheetTexts(app, book, "Prices");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0], before[0]);
}

}  // namespace
}  // namespace tavrin::test
