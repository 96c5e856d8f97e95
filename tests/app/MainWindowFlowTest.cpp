// The desktop-to-handheld workflow of the main window, driven as a user
// would on the offscreen platform: a named SQLite data source, ticking
// tables and fields, filter and order through the real dialog, sorting by a
// header click, hand-edited queries, Save As read back with our reader.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "AppTestSupport.h"
#include "desktop/app/EditableListCtrl.h"
#include "desktop/app/FilterDlg.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/handheld/PdbTableFile.h"
#include "platform/Registry.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// A table name of 40 characters.
constexpr const char* kLongName = "QuarterlyRegionalSalesFiguresByCustomer0";

// Drives the main window in edition 3 over a SQLite data source that is registered and filled once
// for the suite. A test opens the source with ChooseSource, then ticks rows with ClickTable and
// ClickField, which return once the window's timers have run. After that it reads the outcome from
// the query box, the preview grid and the prompts recorded in fx->prompt. Answers to message boxes
// and file dialogs are queued before the action that asks for them, and modal dialogs are worked
// by a CModalAnswerer set up beforehand.
class SqliteFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureApplication();
    const std::string folder = MakeFolder("sqlite");
    const std::string db = folder + "/shop.db";
    AddUserDataSource("TavrinShop", {"Driver=SQLite3", "Database=" + db});
    // The tests count on these exact rows. The names sort as Ann, Bob, Cid, so the first grid row
    // tells the sort direction, and the single Accents row puts accented capitals beside digits
    // for the drawing test.
    ExecuteOnDataSource("TavrinShop",
                        {"CREATE TABLE Customers (CustomerID INTEGER, Name VARCHAR(40), City VARCHAR(30), "
                         "Balance DOUBLE)",
                         "INSERT INTO Customers VALUES (1, 'Ann', 'Leeds', 10.5)",
                         "INSERT INTO Customers VALUES (2, 'Bob', 'York', 20)",
                         "INSERT INTO Customers VALUES (3, 'Cid', 'Leeds', 5.25)",
                         "CREATE TABLE Orders (OrderID INTEGER, ID INTEGER, Item VARCHAR(20))",
                         "INSERT INTO Orders VALUES (7, 1, 'Pen')",
                         "CREATE TABLE Accents (Label VARCHAR(20), Amount INTEGER)",
                         "INSERT INTO Accents VALUES ('ÄÖÜ', 404)",
                         "CREATE TABLE " + std::string(kLongName) + " (A INTEGER)",
                         "INSERT INTO " + std::string(kLongName) + " VALUES (1)"});
  }

  // Each test gets a new window and an empty prompt record. Folders kept in the registry file
  // outlive the fixture, so tests that depend on them remove that file first.
  void SetUp() override { fx = std::make_unique<CAppFixture>(3); }
  void TearDown() override { fx.reset(); }

  QString Query() { return fx->Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText(); }
  CCheckList* Tables() { return fx->Control<CCheckList>(kIdTableList); }
  CCheckList* Fields() { return fx->Control<CCheckList>(kIdFieldList); }
  CPreviewGridCtrl* Grid() { return fx->Control<CPreviewGridCtrl>(kIdPreviewGrid); }

  // The index goes straight to the window's handler. A failed ASSERT here ends only this helper,
  // and the calling test runs on.
  void ChooseSource(const QString& name) {
    auto* combo = fx->Control<QComboBox>(kIdSourceCombo);
    const int index = combo->findText(name);
    ASSERT_GE(index, 0) << "data source not listed";
    fx->window->OnSourceChosen(index);
    ASSERT_TRUE(fx->app.sourceOpen) << testing::PrintToString(fx->prompt.MessageTexts());
  }
  // Compares the whole text of the first column and gives -1 when nothing matches. Field names are
  // listed with their quotes, so callers pass "\"City\"" and not "City".
  int RowOf(CCheckList* list, const QString& text) {
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      if (list->topLevelItem(row)->text(0) == text) return row;
    return -1;
  }
  // The window acts on a tick when its table timer fires, so the query, field list and grid are
  // current only after the wait. A tick that the window takes back also returns normally; the
  // caller has to look at Ticked.
  void ClickTable(const QString& name) {
    const int row = RowOf(Tables(), name);
    ASSERT_GE(row, 0);
    Tables()->ClickRow(row);
    ASSERT_TRUE(WaitUntil([&] { return !fx->window->TableTimer().isActive(); }));
  }
  // The name must be as listed at that moment: quoted alone while one table is ticked, and
  // prefixed with the quoted table name once there are two.
  void ClickField(const QString& name) {
    const int row = RowOf(Fields(), name);
    ASSERT_GE(row, 0);
    Fields()->ClickRow(row);
    ASSERT_TRUE(WaitUntil([&] { return !fx->window->FieldTimer().isActive(); }));
  }

  // Held by pointer so that a test can end the window and build a second one, as a new run of the
  // program would.
  std::unique_ptr<CAppFixture> fx;
};

TEST_F(SqliteFlow, TickingTablesComposesTheQueryAndPreviews) {
  ChooseSource("TavrinShop");
  ASSERT_GE(RowOf(Tables(), "Customers"), 0);
  ClickTable("Customers");
  EXPECT_EQ(Query(), "Select * from \"Customers\"");
  EXPECT_EQ(fx->Control<QLineEdit>(kIdNameEdit)->text(), "Customers");
  EXPECT_EQ(fx->app.context.currentTableName, "Customers");
  ASSERT_EQ(Fields()->topLevelItemCount(), 4);
  EXPECT_EQ(Fields()->topLevelItem(0)->text(0), "\"CustomerID\"");
  EXPECT_EQ(Fields()->TickedCount(), 4);
  // The grid shows the rows through the reader.
  ASSERT_EQ(Grid()->Reader(), fx->app.GetActiveReader());
  // Without this the comparison above would also hold if both readers were null.
  ASSERT_NE(Grid()->Reader(), nullptr);
  // Model() counts data only, while CellText counts the header as row 0 and the row numbers as
  // column 0. Bob, the second customer, is therefore CellText(2, 2) but index (1, 1) in the model.
  EXPECT_EQ(Grid()->Model().rowCount(), 3);
  EXPECT_EQ(Grid()->CellText(0, 2), "Name");
  EXPECT_EQ(Grid()->CellText(2, 0), "2");
  EXPECT_EQ(Grid()->CellText(2, 2), "Bob");
  EXPECT_EQ(Grid()->CellText(0, 0), "");
  // Character columns are left-aligned, the others right-aligned.
  EXPECT_EQ(Grid()->Model().data(Grid()->Model().index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft,
            int(Qt::AlignLeft));
  // The mask picks the horizontal flag out of a value that may carry a vertical one too. Column 0
  // of the model is the numeric CustomerID.
  EXPECT_EQ(Grid()->Model().data(Grid()->Model().index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
            int(Qt::AlignRight));

  // Unticking a field lists the others; a second table qualifies the names.
  ClickField("\"City\"");
  // The text is compared to the character, so the doubled spaces count. As soon as one field is
  // unticked, the star gives way to the list of those still ticked.
  EXPECT_EQ(Query(), "Select  \"CustomerID\" ,  \"Name\" ,  \"Balance\"  From \"Customers\"");
  EXPECT_EQ(Grid()->Model().columnCount(), 3);
  ClickTable("Orders");
  // A change of tables rebuilds the field list with everything ticked: City is back and the query
  // has its star again.
  EXPECT_EQ(Query(), "Select * from \"Customers\", \"Orders\"");
  EXPECT_EQ(Fields()->topLevelItem(0)->text(0), "\"Customers\".\"CustomerID\"");
  // Four fields of Customers and three of Orders.
  EXPECT_EQ(Fields()->topLevelItemCount(), 7);
  // Unticking every table detaches the grid.
  ClickTable("Customers");
  ClickTable("Orders");
  EXPECT_EQ(Grid()->Reader(), nullptr);
  EXPECT_TRUE(fx->prompt.MessageTexts().empty()) << testing::PrintToString(fx->prompt.MessageTexts());
}

TEST_F(SqliteFlow, LongTableNameIsCutForTheDatabaseName) {
  ChooseSource("TavrinShop");
  ClickTable(kLongName);
  // The cut to 31 characters concerns only the proposed database name; the query must keep all 40
  // or the source would not find the table.
  EXPECT_EQ(Query().toStdString(), "Select * from \"" + std::string(kLongName) + "\"");
  EXPECT_EQ(fx->Control<QLineEdit>(kIdNameEdit)->text().toStdString(), std::string(kLongName).substr(0, 31));
  EXPECT_EQ(fx->app.context.currentTableName, std::string(kLongName).substr(0, 31));
  // While the restore dialog is open a header click does not sort.
  fx->app.context.restoreDialogOpen = 1;
  emit Grid()->headerClicked(1);
  // The timer starts within the signal itself, as the header click test shows, so it can be
  // checked at once without waiting.
  EXPECT_FALSE(fx->window->SortTimer().isActive());
  EXPECT_TRUE(fx->window->OrderEntries().empty());
  fx->app.context.restoreDialogOpen = 0;
}

TEST_F(SqliteFlow, FilterAndOrderThroughTheDialog) {
  ChooseSource("TavrinShop");
  // Without fields the dialogs are refused with 1005.
  fx->window->OnFilter();
  ASSERT_EQ(fx->prompt.MessageTexts().size(), 1u);
  EXPECT_EQ(fx->prompt.MessageTexts()[0], fx->app.LoadResourceString(1005, true));
  EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Information);
  ClickTable("Customers");

  // Condition: City = 'Leeds' (field 2, comparison 0), then OR Balance > 15
  // added as a second row.
  CModalAnswerer answerer({[](QDialog& dialog) {
    auto& filter = static_cast<CFilterDlg&>(dialog);
    CEditableListCtrl* list = filter.List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // Columns of a condition row are 0 conjunction, 1 field, 2 comparison and 3 value. The first
    // row has no conjunction to edit, and its comparison stays at entry 0, which is "=".
    ASSERT_TRUE(list->BeginEdit(0, 1));
    // Fields count from 0 in table order: CustomerID, Name, City, Balance. CloseEditor then takes
    // the choice over into the row.
    static_cast<CListCellCombo*>(list->ActiveEditor())->setCurrentIndex(2);
    list->CloseEditor();
    ASSERT_TRUE(list->BeginEdit(0, 3));
    // The value enters the query as typed, so text needs its own quotes here while the 15 below
    // goes without.
    static_cast<CListCellEdit*>(list->ActiveEditor())->setText("'Leeds'");
    list->CloseEditor();
    filter.AddButton()->click();
    ASSERT_TRUE(list->BeginEdit(1, 0));
    // Entry 1 of the conjunctions is OR; further down, field 3 is Balance and comparison 3 is ">".
    static_cast<CListCellCombo*>(list->ActiveEditor())->setCurrentIndex(1);
    list->CloseEditor();
    ASSERT_TRUE(list->BeginEdit(1, 1));
    static_cast<CListCellCombo*>(list->ActiveEditor())->setCurrentIndex(3);
    list->CloseEditor();
    ASSERT_TRUE(list->BeginEdit(1, 2));
    static_cast<CListCellCombo*>(list->ActiveEditor())->setCurrentIndex(3);
    list->CloseEditor();
    ASSERT_TRUE(list->BeginEdit(1, 3));
    static_cast<CListCellEdit*>(list->ActiveEditor())->setText("15");
    list->CloseEditor();
    filter.OkButton()->click();
  }});
  fx->window->OnFilter();
  EXPECT_EQ(answerer.Answered(), 1u);
  EXPECT_EQ(Query().toStdString(),
            "Select  *  From \"Customers\" Where \"City\" = 'Leeds' OR \"Balance\" > 15");
  // All three customers meet the condition: Ann and Cid live in Leeds, and Bob's balance of 20 is
  // above 15.
  EXPECT_EQ(Grid()->Model().rowCount(), 3);

  // Sort key: Name descending.
  CModalAnswerer orderAnswerer({[](QDialog& dialog) {
    auto& order = static_cast<CFilterDlg&>(dialog);
    // The same dialog class in its sorting mode has other columns: 0 is the direction and 1 the
    // field.
    CEditableListCtrl* list = order.List();
    ASSERT_TRUE(list->BeginEdit(0, 0));
    static_cast<CListCellCombo*>(list->ActiveEditor())->setCurrentIndex(0);  // 1036, descending
    list->CloseEditor();
    ASSERT_TRUE(list->BeginEdit(0, 1));
    static_cast<CListCellCombo*>(list->ActiveEditor())->setCurrentIndex(1);
    list->CloseEditor();
    order.OkButton()->click();
  }});
  fx->window->OnOrder();
  EXPECT_EQ(Query().toStdString(),
            "Select  *  From \"Customers\" Where \"City\" = 'Leeds' OR \"Balance\" > 15 Order By \"Name\" DESC");
  // The filter stays in force and the order is appended to it, so Cid, last by name, comes first.
  EXPECT_EQ(Grid()->CellText(1, 2), "Cid");

  // Changing the tables now asks 1002: No keeps everything and the tick.
  fx->prompt.messageAnswers = {PromptAnswer::No};
  const QString before = Query();
  ClickTable("Orders");
  EXPECT_EQ(fx->prompt.MessageTexts().back(), fx->app.LoadResourceString(1002, true));
  EXPECT_EQ(fx->prompt.asked.back().buttons, PromptButtons::YesNo);
  EXPECT_FALSE(Tables()->Ticked(RowOf(Tables(), "Orders")));
  EXPECT_EQ(Query(), before);
  // Both conditions survive the refusal, not just the query text.
  EXPECT_EQ(fx->window->FilterEntries().size(), 2u);
  // Yes resets filter and order.
  fx->prompt.messageAnswers = {PromptAnswer::Yes};
  ClickTable("Orders");
  // Customers was still ticked, so the new query names both tables.
  EXPECT_EQ(Query(), "Select * from \"Customers\", \"Orders\"");
  EXPECT_TRUE(fx->window->FilterEntries().empty());
  EXPECT_TRUE(fx->window->OrderEntries().empty());
}

TEST_F(SqliteFlow, ConditionWithoutValueIsRefused) {
  ChooseSource("TavrinShop");
  ClickTable("Customers");
  CModalAnswerer answerer({[this](QDialog& dialog) {
    auto& filter = static_cast<CFilterDlg&>(dialog);
    filter.OkButton()->click();  // the one row has no value
    // The refusal leaves the dialog open for correction. It has to be rejected below, or OnFilter
    // would not return.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fx->prompt.asked.back().icon, PromptIcon::Error);
    filter.reject();
  }});
  fx->window->OnFilter();
  ASSERT_FALSE(fx->prompt.MessageTexts().empty());
  std::string expected = fx->app.LoadResourceString(1040, true);
  // The message counts rows from 1, so the dialog's row 0 is reported as 1.
  expected.replace(expected.find("%d"), 2, "1");
  EXPECT_EQ(fx->prompt.MessageTexts().back(), expected);
  EXPECT_EQ(Query(), "Select * from \"Customers\"");
}

TEST_F(SqliteFlow, HeaderClickSortsAscendingThenDescending) {
  ChooseSource("TavrinShop");
  ClickTable("Customers");
  // Takes grid columns, where 0 holds the row numbers: 2 is Name and 3 is City. Checking that the
  // timer runs first keeps the wait from passing before any sort was started.
  auto clickHeader = [&](int gridColumn) {
    Grid()->headerClicked(gridColumn);
    ASSERT_TRUE(fx->window->SortTimer().isActive());
    ASSERT_TRUE(WaitUntil([&] { return !fx->window->SortTimer().isActive(); }));
  };
  clickHeader(2);
  EXPECT_EQ(Query(), "Select  *  From \"Customers\" Order By \"Name\" ASC");
  EXPECT_EQ(Grid()->CellText(1, 2), "Ann");
  clickHeader(2);
  EXPECT_EQ(Query(), "Select  *  From \"Customers\" Order By \"Name\" DESC");
  EXPECT_EQ(Grid()->CellText(1, 2), "Cid");
  clickHeader(3);
  // Another column starts ascending again and replaces the earlier sort key instead of joining it.
  EXPECT_EQ(Query(), "Select  *  From \"Customers\" Order By \"City\" ASC");
}

TEST_F(SqliteFlow, PreviewChecksTheHandEditedQuery) {
  ChooseSource("TavrinShop");
  ClickTable("Customers");
  auto* edit = fx->Control<QPlainTextEdit>(kIdQueryEdit);
  // The row count matters only for queries that preview; refused ones carry -1, which is not
  // compared.
  struct Case {
    const char* text;
    int message;  // 0: previews
    int rows;
    const char* sent;  // what the source is asked
  };
  // White space of every kind before the query is ignored as spaces are
  // (tabs, line breaks, a form feed, a no-break space), and not sent.
  const Case cases[] = {
      {"  select Name from Customers where CustomerID > 1", 0, 2, "select Name from Customers where CustomerID > 1"},
      {"\t\n\r\f\u00a0 SeLeCt Name from Customers", 0, 3, "SeLeCt Name from Customers"},
      {"WITH x AS (SELECT 1) SELECT * FROM x", 1006, -1, "WITH x AS (SELECT 1) SELECT * FROM x"},
      {"\t\n", 1006, -1, ""},
      {"", 1007, -1, ""},
  };
  for (const Case& c : cases) {
    fx->prompt.asked.clear();
    // Decoded as UTF-8 so that the no-break space arrives as one character.
    edit->setPlainText(QString::fromUtf8(c.text));
    fx->window->Preview();
    // The trimmed text is stored even when the query is refused. White space alone ends up empty
    // too, but gets 1006 like any text that is not a SELECT, while a box with nothing in it gets
    // 1007.
    EXPECT_EQ(fx->app.context.currentSql, c.sent);
    if (c.message == 0) {
      EXPECT_TRUE(fx->prompt.asked.empty()) << c.text;
      ASSERT_NE(Grid()->Reader(), nullptr) << c.text;
      EXPECT_EQ(Grid()->Model().rowCount(), c.rows) << c.text;
    } else {
      ASSERT_EQ(fx->prompt.MessageTexts().size(), 1u) << c.text;
      EXPECT_EQ(fx->prompt.MessageTexts()[0], fx->app.LoadResourceString(c.message, true));
      // Earlier cases left rows in the grid, so this shows that a refused query takes them away.
      EXPECT_EQ(Grid()->Reader(), nullptr) << c.text;
    }
  }
  // A query the source rejects shows the statement report with the error
  // icon and detaches the grid.
  fx->prompt.asked.clear();
  // Begins with SELECT and so passes the window's own check; the error comes from the data source.
  edit->setPlainText("SELECT * FROM NoSuchTable");
  fx->window->Preview();
  ASSERT_EQ(fx->prompt.asked.size(), 1u);
  EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Error);
  EXPECT_NE(fx->prompt.asked[0].text.find("ODBC Reports"), std::string::npos);
  EXPECT_EQ(Grid()->Reader(), nullptr);
  // Enter runs Preview too.
  fx->prompt.asked.clear();
  edit->setPlainText("Select * from \"Orders\"");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(fx->window.get(), &enter);
  ASSERT_NE(Grid()->Reader(), nullptr);
  EXPECT_EQ(Grid()->Model().rowCount(), 1);
}

TEST_F(SqliteFlow, SaveAsWritesTheDatabaseAndReportsFailure) {
  fs::remove(DefaultRegistryPath());  // no folder kept from an earlier save
  ChooseSource("TavrinShop");
  ClickTable("Customers");
  auto* name = fx->Control<QLineEdit>(kIdNameEdit);
  // Empty name: 1009.
  name->clear();
  fx->window->OnSaveAs();
  ASSERT_EQ(fx->prompt.MessageTexts().size(), 1u);
  EXPECT_EQ(fx->prompt.MessageTexts()[0], fx->app.LoadResourceString(1009, true));

  name->setText("Clients");
  const std::string target = fx->workingFolder + "/out/clients.pdb";
  // The folder has to exist beforehand, because saving does not create it, as the last part of
  // this test shows.
  fs::create_directories(fx->workingFolder + "/out");
  fx->prompt.asked.clear();
  fx->prompt.pathAnswers = {target};
  fx->window->OnSaveAs();
  ASSERT_EQ(fx->prompt.asked.size(), 2u);
  EXPECT_EQ(fx->prompt.asked[0].kind, PromptRecord::Kind::SaveFile);
  // The proposal is the database name with .pdb added, and has no folder in front because none is
  // kept.
  EXPECT_EQ(fx->prompt.asked[0].initial, "Clients.pdb");
  EXPECT_EQ(fx->prompt.asked[1].text,
            "PDB \"Clients\" " + fx->app.LoadResourceString(1008, true) + " " + target + " ");
  EXPECT_EQ(fx->prompt.asked[1].icon, PromptIcon::Information);

  CPdbTableFile file;
  ASSERT_TRUE(file.Open(target));
  EXPECT_EQ(file.GetRowCount(), 3);
  ASSERT_EQ(file.GetColumnCount(), 4);
  EXPECT_EQ(file.GetColumnName(1), "Name");
  // The file reader counts data rows and columns from 0, so Bob is row 1, column 1 here, unlike in
  // the grid's CellText.
  ASSERT_TRUE(file.SelectRow(1));
  EXPECT_EQ(file.GetValueText(1, 1), "Bob");
  EXPECT_EQ(file.GetValueText(1, 2), "York");

  // A folder that does not exist: the failure is shown with the error icon
  // and no file appears.
  fx->prompt.asked.clear();
  const std::string missing = fx->workingFolder + "/no-such-folder/x.pdb";
  fx->prompt.pathAnswers = {missing};
  fx->window->OnSaveAs();
  ASSERT_EQ(fx->prompt.asked.size(), 2u);
  EXPECT_EQ(fx->prompt.asked[1].icon, PromptIcon::Error);
  EXPECT_FALSE(fx->prompt.asked[1].text.empty());
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

TEST_F(SqliteFlow, AnotherOpenForgetsThePreviousSourcesDatabaseName) {
  ChooseSource("TavrinShop");
  ClickTable("Customers");
  auto* name = fx->Control<QLineEdit>(kIdNameEdit);
  ASSERT_EQ(name->text(), "Customers");
  // A failed open (no such file): nothing of the previous source is left.
  fx->prompt.pathAnswers.push_back(MakeFolder("gone") + "/missing.mdb");
  fx->window->OnBrowse();
  // The earlier source is closed although the new one could not be opened.
  EXPECT_FALSE(fx->app.sourceOpen);
  EXPECT_TRUE(name->text().isEmpty());
  EXPECT_TRUE(fx->app.context.currentTableName.empty());
  // A changed open: the name comes from the new source's table, not the old.
  ChooseSource("TavrinShop");
  ClickTable("Orders");
  EXPECT_EQ(name->text(), "Orders");
  ChooseSource("TavrinShop");
  // Opening the same source again clears the name as well.
  EXPECT_TRUE(name->text().isEmpty());
}

// The rows of ink (pixels unlike the background) of a cell of the grid.
std::pair<int, int> InkRows(const QImage& image, const QRect& cell, QRgb background) {
  // Both stay -1 when the cell holds no ink, which callers must rule out before comparing
  // positions.
  int top = -1;
  int bottom = -1;
  // The margins keep lines along the cell's edges from counting as ink. A pixel counts when it is
  // more than 60 grey levels darker than the background: on white, 255, that means below 195. One
  // such pixel is enough for its row.
  for (int y = cell.top() + 1; y < cell.bottom(); ++y)
    for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
      if (qGray(image.pixel(x, y)) < qGray(background) - 60) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return {top, bottom};
}

TEST_F(SqliteFlow, PreviewTextsSitLikeNumbersWithRoomForAccents) {
  ChooseSource("TavrinShop");
  ClickTable("Accents");
  ASSERT_NE(Grid()->Reader(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return fx->window->ClientArea()->width() >= 1000; }));
  // visualRect answers in viewport coordinates, so the viewport is grabbed and not the whole grid.
  const QImage image = Grid()->viewport()->grab().toImage();
  // Accents has a single row, so the lower right corner of the viewport shows plain background.
  const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
  const QRect text = Grid()->visualRect(Grid()->model()->index(0, 0));
  const QRect number = Grid()->visualRect(Grid()->model()->index(0, 1));
  const auto [textTop, textBottom] = InkRows(image, text, background);
  const auto [numberTop, numberBottom] = InkRows(image, number, background);
  ASSERT_GE(textTop, 0);
  ASSERT_GE(numberTop, 0);
  // The dots over the capitals are drawn, clear of the cell's top edge.
  EXPECT_GE(textTop, text.top() + 3);
  // The text's capitals stand on the numbers' line: same bottom.
  EXPECT_NEAR(textBottom, numberBottom, 1);
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

TEST_F(SqliteFlow, BrowseAndSaveAsOpenInTheFolderUsedLast) {
  fs::remove(DefaultRegistryPath());
  // Data and output get separate folders, so that the folder kept for Browse can be told from the
  // one kept for Save As.
  const std::string data = MakeFolder("remembered-data");
  WriteFile(data + "/items.csv", "ID,Label\n1,one\n");
  const std::string out = MakeFolder("remembered-out");

  // Nothing kept yet: the dialogs start where the system puts them.
  fx->prompt.pathAnswers = {data + "/items.csv"};
  fx->window->OnBrowse();
  ASSERT_TRUE(fx->app.sourceOpen) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_EQ(fx->prompt.asked[0].initial, "");
  ClickTable("items.csv");
  fx->Control<QLineEdit>(kIdNameEdit)->setText("Stock 2024");
  fx->prompt.asked.clear();
  fx->prompt.pathAnswers = {out + "/stock.pdb"};
  fx->window->OnSaveAs();
  ASSERT_FALSE(fx->prompt.asked.empty());
  EXPECT_EQ(fx->prompt.asked[0].initial, "Stock 2024.pdb") << testing::PrintToString(fx->prompt.MessageTexts());
  ASSERT_TRUE(fs::exists(out + "/stock.pdb")) << testing::PrintToString(fx->prompt.MessageTexts());

  // The next run opens both dialogs in the folders used last.
  fx.reset();
  // Only what the first run stored outside the window can reach this one.
  fx = std::make_unique<CAppFixture>(3);
  fx->prompt.pathAnswers = {data + "/items.csv"};
  fx->window->OnBrowse();
  ASSERT_FALSE(fx->prompt.asked.empty());
  // Browse starts in the folder alone, without the file chosen last time.
  EXPECT_EQ(fx->prompt.asked[0].initial, data);
  ClickTable("items.csv");
  fx->prompt.asked.clear();
  fx->window->OnSaveAs();  // cancelled
  ASSERT_FALSE(fx->prompt.asked.empty());
  // The kept folder is joined with a name made from the ticked table; "Stock 2024" from the first
  // run is not remembered.
  EXPECT_EQ(fx->prompt.asked[0].initial, out + "/items.csv.pdb");
  // A kept folder that is gone is not offered.
  fs::remove_all(out);
  fx->prompt.asked.clear();
  fx->window->OnSaveAs();
  ASSERT_FALSE(fx->prompt.asked.empty());
  EXPECT_EQ(fx->prompt.asked[0].initial, "items.csv.pdb");
}

}  // namespace
}  // namespace tavrin::test
