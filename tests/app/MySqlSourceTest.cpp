// A named data source of the MySQL family (Debian's MariaDB driver): table
// and field names go into the query in the back quote its driver reports,
// and the application marks the source as MySQL; another named source clears
// the mark.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>

#include "AppTestSupport.h"
#include "desktop/app/PreviewGridCtrl.h"

namespace tavrin::test {
namespace {

TEST(MySqlSource, NamesAreInTheDriversQuote) {
  EnsureApplication();
  ASSERT_TRUE(ExecuteOnDataSource("TavrinMariaDB", {"DROP TABLE IF EXISTS app_mysql_items",
                                                  "CREATE TABLE app_mysql_items (id INT, label VARCHAR(20))",
                                                  "INSERT INTO app_mysql_items VALUES (1, 'one'), (2, 'two')"}));
  CAppFixture fx(3);
  auto* combo = fx.Control<QComboBox>(kIdSourceCombo);
  fx.window->OnSourceChosen(combo->findText("TavrinMariaDB"));
  ASSERT_TRUE(fx.app.sourceOpen) << testing::PrintToString(fx.prompt.MessageTexts());
  EXPECT_EQ(fx.app.context.sourceIsMySql, 1u);
  auto* tables = fx.Control<CCheckList>(kIdTableList);
  int row = -1;
  for (int r = 0; r < tables->topLevelItemCount(); ++r)
    if (tables->topLevelItem(r)->text(0) == "app_mysql_items") row = r;
  ASSERT_GE(row, 0);
  tables->ClickRow(row);
  ASSERT_TRUE(WaitUntil([&] { return !fx.window->TableTimer().isActive(); }));
  EXPECT_EQ(fx.Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText(), "Select * from `app_mysql_items`");
  EXPECT_EQ(fx.window->SelectedFields(), (std::vector<std::string>{"`id`", "`label`"}));
  auto* grid = fx.Control<CPreviewGridCtrl>(kIdPreviewGrid);
  ASSERT_NE(grid->Reader(), nullptr) << testing::PrintToString(fx.prompt.MessageTexts());
  EXPECT_EQ(grid->Model().rowCount(), 2);
  // Sorting by a header keeps the quote.
  emit grid->headerClicked(2);
  ASSERT_TRUE(WaitUntil([&] { return !fx.window->SortTimer().isActive(); }));
  EXPECT_EQ(fx.Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText(),
            "Select  *  From `app_mysql_items` Order By `label` ASC");
  EXPECT_EQ(grid->CellText(1, 2), "one");

  fx.window->OnSourceChosen(combo->findText("TavrinPostgres"));
  ASSERT_TRUE(fx.app.sourceOpen) << testing::PrintToString(fx.prompt.MessageTexts());
  EXPECT_EQ(fx.app.context.sourceIsMySql, 0u);
}

}  // namespace
}  // namespace tavrin::test
