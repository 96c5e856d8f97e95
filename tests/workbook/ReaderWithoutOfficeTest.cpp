// What the workbook classes do before any office is involved: an empty
// reader reads nothing, and without the plugin Open tells the user to
// install an office application.
#include <gtest/gtest.h>

#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "platform/Prompt.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

// A reader that never had a sheet must answer with zeros and empty texts, so callers may question
// it without first checking for a selection.
TEST(ExcelSheetReaderWithoutSheet, IsEmptyAndBuildsNoRecord) {
  CExcelSheetReader reader;
  EXPECT_EQ(reader.GetColumnCount(), 0);
  EXPECT_EQ(reader.GetRowCount(), 0);
  EXPECT_EQ(reader.GetColumnType(0), 0);
  EXPECT_EQ(reader.GetValueText(0, 0), "");
  // Filled beforehand so the test can tell that BuildRecord empties the buffer instead of leaving
  // old bytes behind a size of 0.
  std::vector<uint8_t> record = {1, 2, 3};
  EXPECT_EQ(reader.BuildRecord(0, record), 0u);
  EXPECT_TRUE(record.empty());
  // A null sheet collection is what Worksheets() returns for a closed workbook, so a failed Open
  // can reach this call; it must answer 0.
  EXPECT_EQ(reader.SelectSheet(nullptr, "Sheet1"), 0);
  EXPECT_EQ(reader.WriteBlock({"x"}, 1, 1), 0);
}

TEST(ExcelWorkbookWithoutPlugin, ShowsTheInstallMessageAndStaysClosed) {
  CScriptedPrompt prompt;
  CPromptGuard guard(prompt);
  CExcelWorkbook workbook;
  // The path is set explicitly so that a plugin installed on the test machine cannot make Open
  // succeed.
  workbook.SetPluginLocation("/nonexistent/folder/libtavrin_office_uno.so");
  std::string errorText;
  EXPECT_EQ(workbook.Open("/nonexistent/book.xls", &errorText, 1), 0);
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].text, "Please Install Office Application.");
  EXPECT_EQ(prompt.asked[0].caption, "Mobile Tavrin Plus");
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompt.asked[0].buttons, PromptButtons::Ok);
  // The user has already been told through the prompt, so the caller's error text stays empty and
  // the detail is left in LastError. RunAutomationExport relies on that split.
  EXPECT_EQ(errorText, "");
  EXPECT_EQ(workbook.isOpen, 0u);
  EXPECT_EQ(workbook.excelStarted, 0u);
  EXPECT_EQ(workbook.workbookPath, "/nonexistent/book.xls");
  EXPECT_FALSE(workbook.LastError().empty());
  // The old entry shows that ListSheets clears the list even when it has nothing to report.
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(workbook.ListSheets(names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(workbook.Worksheets(), nullptr);
  EXPECT_TRUE(workbook.Close());
}

}  // namespace
}  // namespace tavrin
