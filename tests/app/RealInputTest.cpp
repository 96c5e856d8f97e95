// The main window and its dialogs under real hands: mouse and keyboard
// events through the X server of a private display with a window manager
// (run by tests/display/run-on-display.sh), so focus changes, popups and
// mouse grabs happen as they do for a user. Screenshots are taken from the
// display.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <filesystem>

#include "AppTestSupport.h"
#include "RealInput.h"
#include "desktop/app/EditableListCtrl.h"
#include "desktop/app/FilterDlg.h"
#include "desktop/app/HelpTipDlg.h"
#include "desktop/app/HoverLink.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/device/qt/DeviceControls.h"
#include "desktop/device/qt/DevicePathDlg.h"
#include "standins/devicestore/DeviceStore.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// The window of an edition, shown and active on the display.
std::unique_ptr<CAppFixture> ShownWindow(int edition, const std::string& folder,
                                         const std::function<void(CAppFixture&)>& beforeWindow = {}) {
  auto fx = std::make_unique<CAppFixture>(edition, folder, beforeWindow);
  EXPECT_TRUE(WaitUntil([&] { return fx->window->isVisible() && fx->window->ClientArea()->width() >= 1000; }, 5000));
  EXPECT_TRUE(Activate(fx->window.get()));
  return fx;
}

// A data source of two small tables through the SQLite driver.
std::string MakeProductsSource(const std::string& name) {
  const std::string folder = MakeFolder("sqlite-" + name);
  AddUserDataSource(name, {"Driver=SQLite3", "Database=" + folder + "/products.db"});
  EXPECT_TRUE(ExecuteOnDataSource(
      name, {"CREATE TABLE Products (ProductID INTEGER, Name VARCHAR(40), Price DOUBLE)",
             "INSERT INTO Products VALUES (1, 'Äpfel aus Österreich', 12.5)",
             "INSERT INTO Products VALUES (2, 'Öl', 3.25)", "CREATE TABLE Suppliers (SupplierID INTEGER, City TEXT)",
             "INSERT INTO Suppliers VALUES (7, 'Graz')"}));
  return name;
}

// The registered control a focus widget belongs to (an editable combo box
// gives the focus to its line edit), or 0.
int ControlIdOf(QWidget* widget) {
  for (QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
    const QVariant id = at->property("controlId");
    if (id.isValid()) return id.toInt();
  }
  return 0;
}

// A handler for a modal dialog that closes the dialog after the steps,
// whatever they found, so a failed step fails the test instead of leaving
// the dialog open for ever.
CModalAnswerer::Handler ThenClose(std::function<void(QDialog&)> steps) {
  return [steps](QDialog& dialog) {
    steps(dialog);
    if (dialog.isVisible()) dialog.done(QDialog::Rejected);
  };
}

QRect CellRect(CEditableListCtrl* list, int row, int column) {
  return list->visualRect(list->model()->index(row, column));
}

// A click that opens a cell editor is a second, separate click on the
// focused row's cell (not a double click).
void OpenCellEditor(CEditableListCtrl* list, int row, int column) {
  ClickOn(list->viewport(), CellRect(list, row, column).center());
  Settle(QApplication::doubleClickInterval() + 100);
  ClickOn(list->viewport(), CellRect(list, row, column).center());
}

TEST(RealInput, FilterDropDownsOpenTheirListAndEnterAccepts) {
  auto fx = ShownWindow(3, "filter");
  const std::vector<std::string> fields = {"Name", "Price", "Added"};
  std::vector<uint32_t> entries;
  std::vector<std::string> values;
  CFilterDlg dialog(CFilterDlg::Mode::Conditions, fields, entries, &values, fx->window.get());
  dialog.open();
  ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
  ASSERT_TRUE(Activate(&dialog));
  CEditableListCtrl* list = dialog.List();

  // The arrow of the field's drop-down opens its list, and the editor stays.
  OpenCellEditor(list, 0, 1);
  QPointer<CListCellCombo> combo = qobject_cast<CListCellCombo*>(list->ActiveEditor());
  ASSERT_NE(combo, nullptr);
  EXPECT_LE(combo->height(), CellRect(list, 0, 1).height());
  ClickOn(combo, QPoint(combo->width() - 6, combo->height() / 2));
  ASSERT_TRUE(WaitUntil([&] { return combo && combo->view()->isVisible(); }, 3000))
      << (combo ? "the drop-down list did not open" : "opening the list closed the editor");
  Settle(300);
  EXPECT_EQ(list->ActiveEditor(), combo) << "opening the list closed the editor";
  QWidget* popup = combo->view()->window();
  SaveScreenshot(GrabScreen(dialog.frameGeometry().united(popup->frameGeometry()).adjusted(-4, -4, 4, 4)),
                 "filter-dropdown-open");
  // Choosing in the list and Enter puts the field into the row.
  QAbstractItemView* view = combo->view();
  ClickOn(view->viewport(), view->visualRect(view->model()->index(2, 0)).center());
  ASSERT_TRUE(WaitUntil([&] { return !view->isVisible(); }));
  EXPECT_EQ(list->ActiveEditor(), combo);
  PressKeys("Return");
  ASSERT_TRUE(WaitUntil([&] { return list->ActiveEditor() == nullptr; }));
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Added");
  EXPECT_EQ(RowField(list->RowValue(0)), 2);
  EXPECT_TRUE(dialog.isVisible()) << "Enter in a cell editor only closes the editor";

  // Alt+Down opens the operator's list from the keyboard.
  OpenCellEditor(list, 0, 2);
  combo = qobject_cast<CListCellCombo*>(list->ActiveEditor());
  ASSERT_NE(combo, nullptr);
  PressKeys("alt+Down");
  ASSERT_TRUE(WaitUntil([&] { return combo && combo->view()->isVisible(); }, 3000));
  Settle(300);
  EXPECT_EQ(list->ActiveEditor(), combo);
  PressKeys("Down");
  PressKeys("Return");
  ASSERT_TRUE(WaitUntil([&] { return combo && !combo->view()->isVisible(); }));
  PressKeys("Return");
  ASSERT_TRUE(WaitUntil([&] { return list->ActiveEditor() == nullptr; }));
  EXPECT_EQ(list->topLevelItem(0)->text(2), "<>");

  // The value, typed; then Enter accepts the dialog (OK is its default).
  OpenCellEditor(list, 0, 3);
  auto* edit = qobject_cast<CListCellEdit*>(list->ActiveEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_LE(edit->height(), CellRect(list, 0, 3).height());
  TypeText("Pen");
  PressKeys("Return");
  ASSERT_TRUE(WaitUntil([&] { return list->ActiveEditor() == nullptr; }));
  PressKeys("Return");
  ASSERT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(RowField(entries[0]), 2);
  EXPECT_EQ(RowComparison(entries[0]), 1);
  EXPECT_EQ(values, (std::vector<std::string>{"Pen"}));
}

TEST(RealInput, HelpTipDragsAndClosesWithItsX) {
  auto fx = ShownWindow(3, "tip");
  const QImage before = GrabScreen();
  bool closedByX = false;
  bool dragged = false;
  int blackPixels = -1;
  CModalAnswerer answerer({ThenClose([&](QDialog& dialog) {
    auto* tip = qobject_cast<CHelpTipDlg*>(&dialog);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return tip->isVisible(); }));
    Settle(400);
    const QRect area = tip->frameGeometry();
    const QImage shown = GrabScreen(area);
    SaveScreenshot(shown, "help-tip");
    // No black edges or corners: a pixel is black only where the window
    // below was black before the tip came.
    blackPixels = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) == qRgb(0, 0, 0) && before.pixel(area.x() + x, area.y() + y) != qRgb(0, 0, 0))
          ++blackPixels;
    // A drag on the body moves the tip.
    const QPoint start = tip->pos();
    const QPoint grip(tip->BoxRect().width() / 2, tip->BoxRect().height() - 20);
    PressOn(tip, grip);
    MovePointerTo(tip, grip + QPoint(-30, 20));
    Settle(300);
    ReleaseButton();
    dragged = tip->pos() == start + QPoint(-30, 20);
    // The x closes it.
    ClickOn(tip->CloseLink());
    closedByX = WaitUntil([&] { return !tip->isVisible(); }, 2000);
  })});
  ClickOn(fx->window->Control(kIdTopHelp));
  ASSERT_TRUE(WaitUntil([&] { return answerer.Answered() == 1 && QApplication::activeModalWidget() == nullptr; }, 20000));
  EXPECT_EQ(blackPixels, 0);
  EXPECT_TRUE(dragged);
  EXPECT_TRUE(closedByX);
}

TEST(RealInput, TabWalksTheWindowAndSpaceTicksAsAClickDoes) {
  const std::string source = MakeProductsSource("TavrinKeys");
  auto fx = ShownWindow(3, "keys");
  CTavrinDlg& window = *fx->window;
  auto* combo = fx->Control<QComboBox>(kIdSourceCombo);
  window.OnSourceChosen(combo->findText(QString::fromStdString(source)));
  ASSERT_TRUE(fx->app.sourceOpen);
  combo->setFocus();
  Settle();
  ASSERT_EQ(ControlIdOf(QApplication::focusWidget()), kIdSourceCombo);

  // Tab from the source box to the table list; Space ticks its first row
  // and runs what a click runs: fields, query, preview.
  std::vector<int> walk;
  for (int i = 0; i < 12 && ControlIdOf(QApplication::focusWidget()) != kIdTableList; ++i) {
    PressKeys("Tab");
    walk.push_back(ControlIdOf(QApplication::focusWidget()));
  }
  EXPECT_EQ(walk, (std::vector<int>{kIdBrowse, kIdDeviceCombo, kIdRefresh, kIdNameEdit, kIdSaveAs, kIdTableList}));
  auto* tables = fx->Control<CCheckList>(kIdTableList);
  ASSERT_NE(tables->currentItem(), nullptr);
  const int row = tables->indexOfTopLevelItem(tables->currentItem());
  PressKeys("space");
  EXPECT_TRUE(tables->Ticked(row));
  auto* grid = fx->Control<CPreviewGridCtrl>(kIdPreviewGrid);
  ASSERT_TRUE(WaitUntil([&] { return grid->Reader() != nullptr; }, 3000));
  auto* fields = fx->Control<CCheckList>(kIdFieldList);
  EXPECT_GT(fields->topLevelItemCount(), 0);
  auto* query = fx->Control<QPlainTextEdit>(kIdQueryEdit);
  const QString tableName = tables->topLevelItem(row)->text(0);
  EXPECT_TRUE(query->toPlainText().contains(tableName)) << query->toPlainText().toStdString();

  // In the field list Space unticks the first field and the query follows.
  PressKeys("Tab");
  ASSERT_EQ(ControlIdOf(QApplication::focusWidget()), kIdFieldList);
  const QString firstField = fields->topLevelItem(0)->text(0);
  fields->setCurrentItem(fields->topLevelItem(0));
  PressKeys("space");
  EXPECT_FALSE(fields->Ticked(0));
  const QString secondField = fields->topLevelItem(1)->text(0);
  ASSERT_TRUE(WaitUntil(
      [&] { return query->toPlainText().contains(secondField) && !query->toPlainText().contains(firstField); }, 3000))
      << query->toPlainText().toStdString();

  // Tab leaves the query box without writing a tab into the query, and goes
  // on to Filter, Sort, Preview and the grid.
  PressKeys("Tab");
  ASSERT_EQ(ControlIdOf(QApplication::focusWidget()), kIdQueryEdit);
  const QString composed = query->toPlainText();
  walk.clear();
  for (int i = 0; i < 4; ++i) {
    PressKeys("Tab");
    walk.push_back(ControlIdOf(QApplication::focusWidget()));
  }
  EXPECT_EQ(walk, (std::vector<int>{kIdFilter, kIdOrder, kIdPreview, kIdPreviewGrid}));
  EXPECT_EQ(query->toPlainText(), composed);
  PressKeys("shift+Tab");
  EXPECT_EQ(ControlIdOf(QApplication::focusWidget()), kIdPreview);
  // Space on Preview previews what the query box holds.
  fx->prompt.asked.clear();
  PressKeys("space");
  EXPECT_TRUE(fx->prompt.asked.empty()) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_NE(grid->Reader(), nullptr);
}

TEST(RealInput, FirstClickOnBrowseAfterAModalDialogCounts) {
  const std::string source = MakeProductsSource("TavrinBrowseClick");
  auto fx = ShownWindow(3, "browse-click");
  CTavrinDlg& window = *fx->window;
  window.OnSourceChosen(fx->Control<QComboBox>(kIdSourceCombo)->findText(QString::fromStdString(source)));
  fx->Control<CCheckList>(kIdTableList)->ClickRow(0);
  ASSERT_TRUE(WaitUntil([&] { return !window.SelectedFields().empty(); }, 3000));
  fx->prompt.asked.clear();
  // The Filter dialog, opened and cancelled with the mouse; then one click
  // on Browse opens the file choice.
  CModalAnswerer answerer({ThenClose([&](QDialog& dialog) {
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible() && dialog.isActiveWindow(); }, 5000));
    Settle(200);
    QPushButton* cancel = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text().toStdString() == fx->app.LoadResourceString(11, false)) cancel = button;
    ASSERT_NE(cancel, nullptr);
    ClickOn(cancel);
  })});
  ClickOn(window.Control(kIdFilter));
  ASSERT_TRUE(WaitUntil([&] { return answerer.Answered() == 1 && QApplication::activeModalWidget() == nullptr; }, 20000));
  ClickOn(window.Control(kIdBrowse));
  ASSERT_TRUE(WaitUntil([&] { return !fx->prompt.asked.empty(); }, 2000)) << "the first click on Browse was lost";
  EXPECT_EQ(fx->prompt.asked[0].kind, PromptRecord::Kind::OpenFile);
}

TEST(RealInput, DeviceFolderDialogOpensOnTheStoredFolder) {
  const std::string store = MakeFolder("devices-folder");
  setenv("TAVRIN_DEVICE_STORE", store.c_str(), 1);
  StoredWinMobile device;
  device.name = "iPAQ";
  std::string error;
  ASSERT_TRUE(AddStoredWinMobile(store, device, error)) << error;
  fs::create_directories(WinMobileFileSystem(store, device) + "/IPSM/My Documents/Databases");
  fs::create_directories(WinMobileFileSystem(store, device) + "/Windows");
  auto fx = ShownWindow(0, "device-folder", [](CAppFixture& f) {
    fs::create_symlink(fs::path(StageDir()) / "rapi.so", fs::path(f.workingFolder) / "rapi.so");
  });
  CRemoteApi& api = fx->window->Devices()->RemoteApi();
  ASSERT_TRUE(api.IsLoaded());
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::string folder;
        return api.GetDeviceStoragePath(folder) == 1 && !folder.empty();
      },
      5000));
  api.SetDeviceStoragePath("\\IPSM\\My Documents\\Databases");

  // Open, look, OK: the stored folder is shown, selected and kept.
  QString shownText;
  QString selectedPath;
  CModalAnswerer answerer({ThenClose([&](QDialog& dialog) {
    auto* folders = qobject_cast<CDevicePathDlg*>(&dialog);
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return folders->isVisible() && folders->isActiveWindow(); }, 5000));
    Settle(300);
    shownText = folders->PathEdit()->text();
    if (QTreeWidgetItem* item = folders->Tree()->currentItem()) {
      QStringList parts;
      for (QTreeWidgetItem* at = item; at != nullptr && at->parent() != nullptr; at = at->parent())
        parts.prepend(at->text(0));
      selectedPath = "\\" + parts.join("\\");
      if (!item->isSelected()) selectedPath += " (not selected)";
    }
    SaveScreenshot(GrabScreen(folders->frameGeometry()), "device-folder");
    ClickOn(folders->findChild<QPushButton*>(QStringLiteral("IDOK")));
  })});
  ClickOn(fx->window->Control(kIdDeviceFolder));
  ASSERT_TRUE(WaitUntil([&] { return answerer.Answered() == 1 && QApplication::activeModalWidget() == nullptr; }, 20000));
  EXPECT_EQ(shownText, "\\IPSM\\My Documents\\Databases");
  EXPECT_EQ(selectedPath, "\\IPSM\\My Documents\\Databases");
  std::string folder;
  ASSERT_EQ(api.GetDeviceStoragePath(folder), 1);
  EXPECT_EQ(folder, "\\IPSM\\My Documents\\Databases");
}

}  // namespace
}  // namespace tavrin::test
