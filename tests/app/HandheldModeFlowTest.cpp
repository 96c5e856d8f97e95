// The main window's way back from the handheld, on the offscreen platform
// with a scripted prompt and a device store of the test's own (phones made
// by the staged device tool): the File popup by edition, the direction row
// in the top group, the handheld-to-desktop radio with and without a phone,
// and a SQLite table saved onto a phone, backed up by the device tool,
// changed, and restored from the menu through the real Restore dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "AppTestSupport.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/WaitBox.h"
#include "desktop/app/restore/HandheldMode.h"
#include "desktop/app/restore/RestoreDlg.h"
#include "desktop/device/DeviceList.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "standins/devicestore/DeviceStore.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDataSource = "TavrinHandheldMode";
const std::vector<std::string> kStock = {"1|nails", "2|screws", "3|bolts"};

class HandheldModeFlow : public ::testing::Test {
 protected:
  // The data source is written before anything connects (the driver
  // manager keeps what it read of odbc.ini); each test fills it afresh.
  static void SetUpTestSuite() {
    EnsureApplication();
    AddUserDataSource(kDataSource, {"Driver=SQLite3", "Database=" + fs::absolute("mode-shop.db").string()});
  }

  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    store = MakeFolder("devices-" + name);
    setenv("TAVRIN_DEVICE_STORE", store.c_str(), 1);
    workName = "work-" + name;
    ASSERT_TRUE(ExecuteOnDataSource(kDataSource, {"DROP TABLE IF EXISTS stock",
                                                  "CREATE TABLE stock (Id INTEGER, Item VARCHAR(20))",
                                                  "INSERT INTO stock VALUES (1, 'nails')",
                                                  "INSERT INTO stock VALUES (2, 'screws')",
                                                  "INSERT INTO stock VALUES (3, 'bolts')"}));
  }
  void TearDown() override { fx.reset(); }

  // The staged device tool on the test's store; its exit code.
  static int Devices(const std::vector<std::string>& arguments) {
    StartRequest request;
    request.program = StageDir() + "/tavrin-devices";
    request.arguments = arguments;
    std::string error;
    pid_t pid = 0;
    if (!StartProgram(request, error, &pid)) {
      ADD_FAILURE() << error;
      return -1;
    }
    return WaitForProgram(pid, 10000).value_or(-1);
  }
  // The Data folder of the first phone's memory ("DEV" or "MMC").
  std::string PhoneData(const char* memory) const {
    return StoredMemoryFolder(store, ListStoredPhones(store).at(0), memory) + "/Data";
  }

  // The window of the edition; with startDevices the phone layer starts
  // first, as start-up does.
  void Open(int edition, bool startDevices) {
    fx = std::make_unique<CAppFixture>(edition, workName, [&](CAppFixture& f) {
      if (startDevices) StartDeviceLayer(f.app.devices, f.app.deviceConnection);
    });
    ASSERT_TRUE(WaitUntil([&] { return fx->window->ClientArea()->width() >= 1000; }));
    fx->prompt.asked.clear();
  }

  void ChooseDataSource() {
    auto* combo = fx->Control<QComboBox>(kIdSourceCombo);
    const int index = combo->findText(kDataSource);
    ASSERT_GE(index, 0);
    fx->window->OnSourceChosen(index);
    ASSERT_TRUE(fx->app.sourceOpen) << testing::PrintToString(fx->prompt.MessageTexts());
    ASSERT_GT(fx->Control<CCheckList>(kIdTableList)->topLevelItemCount(), 0);
  }

  std::vector<std::string> SourceItems() {
    std::vector<std::string> items;
    auto* combo = fx->Control<QComboBox>(kIdSourceCombo);
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }

  QAction* RestoreAction() {
    for (QAction* popup : fx->window->menuBar()->actions())
      for (QAction* item : popup->menu()->actions())
        if (item->text() == kRestoreMenuText) return item;
    return nullptr;
  }

  // The state every direction switch ends in: source closed, lists empty,
  // nothing chosen, the locked buttons usable again, the wait box gone.
  void ExpectSourceReset() {
    EXPECT_FALSE(fx->app.sourceOpen);
    EXPECT_EQ(fx->Control<CCheckList>(kIdTableList)->topLevelItemCount(), 0);
    EXPECT_EQ(fx->Control<CCheckList>(kIdFieldList)->topLevelItemCount(), 0);
    EXPECT_EQ(fx->Control<QComboBox>(kIdSourceCombo)->currentIndex(), -1);
    EXPECT_TRUE(fx->Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText().isEmpty());
    EXPECT_TRUE(fx->Control<QLineEdit>(kIdNameEdit)->text().isEmpty());
    for (int id : {kIdBrowse, kIdSaveAs, kIdSend, kIdToHandheld, kIdToDesktop})
      EXPECT_TRUE(fx->Control<QWidget>(id)->isEnabled()) << id;
    for (CWaitBox* box : fx->window->findChildren<CWaitBox*>()) EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  void ExpectDirection(uint32_t direction) {
    const bool toHandheld = direction == kDesktopToHandheld;
    EXPECT_EQ(fx->window->Direction(), direction);
    EXPECT_EQ(fx->app.context.syncDirection, direction);
    EXPECT_EQ(fx->Control<QRadioButton>(kIdToHandheld)->isChecked(), toHandheld);
    EXPECT_EQ(fx->Control<QRadioButton>(kIdToDesktop)->isChecked(), !toHandheld);
    EXPECT_EQ(fx->Control<QLabel>(kIdSourceCaption)->text(),
              toHandheld ? kSourceCaptionDesktop : kSourceCaptionHandheld);
    EXPECT_EQ(fx->Control<QLabel>(kIdNameCaption)->text(), toHandheld ? kNameCaptionDesktop : kNameCaptionHandheld);
    EXPECT_EQ(fx->Control<QWidget>(kIdBrowse)->isHidden(), !toHandheld);
    EXPECT_EQ(fx->Control<QWidget>(kIdSend)->isHidden(), !toHandheld);
    EXPECT_FALSE(fx->Control<QWidget>(kIdSaveAs)->isHidden());
    for (int id : {kIdFilter, kIdOrder, kIdPreview})
      EXPECT_EQ(fx->Control<QWidget>(id)->isEnabled(), toHandheld) << id;
  }

  std::string store, workName;
  std::unique_ptr<CAppFixture> fx;
};

TEST_F(HandheldModeFlow, FilePopupByEditionAndTheDirectionRowInTheTopGroup) {
  for (int edition = 0; edition <= 4; ++edition) {
    SCOPED_TRACE(edition);
    workName = "work-popup" + std::to_string(edition);
    Open(edition, false);
    const CTavrinApp* app = &fx->app;
    // Save As in the Windows Mobile edition, Restore in all but file-only.
    std::vector<std::string> expected;
    if (edition == 0) expected.push_back(app->LoadResourceString(106, false));
    // Every edition can save its choice as a job.
    expected.push_back(kSaveJobMenuText);
    if (edition != 3) expected.push_back(kRestoreMenuText);

    const QList<QAction*> bar = fx->window->menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar.back()->text().toStdString(), app->LoadResourceString(111, false));
    EXPECT_EQ(bar[0]->text(), "&File");
    std::vector<std::string> items;
    for (QAction* item : bar[0]->menu()->actions()) items.push_back(item->text().toStdString());
    EXPECT_EQ(items, expected);

    // The caption and the radios are shown inside the top group's frame,
    // wide enough for their texts, and clear of every other control the
    // edition shows (the Palm user box in edition 1, the device-folder
    // button in edition 0).
    const QRect frame = fx->Control<QWidget>(kIdFrame)->geometry();
    const std::vector<int> row = {kIdSyncCaption, kIdToHandheld, kIdToDesktop};
    if (edition == 3) {
      // No device, no direction: the file-only edition shows no row.
      for (int id : row) EXPECT_TRUE(fx->Control<QWidget>(id)->isHidden()) << id;
      continue;
    }
    for (int id : row) {
      QWidget* widget = fx->Control<QWidget>(id);
      SCOPED_TRACE(id);
      EXPECT_TRUE(widget->isVisible());
      EXPECT_TRUE(frame.contains(widget->geometry())) << "frame " << testing::PrintToString(std::vector<int>{frame.x(), frame.y(), frame.width(), frame.height()}) << " row " << testing::PrintToString(std::vector<int>{widget->x(), widget->y(), widget->width(), widget->height()});
      EXPECT_GE(widget->width(), widget->sizeHint().width());
      EXPECT_GE(widget->height(), widget->sizeHint().height());
      for (QWidget* other : fx->window->ClientArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == widget || other->isHidden() || other == fx->Control<QWidget>(kIdFrame)) continue;
        EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
            << "overlaps control " << other->property("controlId").toInt();
      }
    }
    EXPECT_TRUE(fx->Control<QRadioButton>(kIdToHandheld)->isChecked());
    fx.reset();
  }
}

TEST_F(HandheldModeFlow, HandheldToDesktopListsThePhonesDatabasesUntilTheOtherRadio) {
  ASSERT_EQ(Devices({"add-phone", "Nokia N95", "--serial", "123"}), 0);
  WriteFile(PhoneData("DEV") + "/stock.pdb", "a database");
  WriteFile(PhoneData("MMC") + "/orders.pdb", "a database");
  Open(2, true);
  ASSERT_EQ(fx->app.devices.selectedDevice, 0);
  ChooseDataSource();
  fx->Control<QLineEdit>(kIdNameEdit)->setText("stock");

  fx->Control<QRadioButton>(kIdToDesktop)->click();
  EXPECT_TRUE(fx->prompt.asked.empty()) << testing::PrintToString(fx->prompt.MessageTexts());
  // Listed sorted, whatever order the phone gives them in.
  EXPECT_EQ(SourceItems(), (std::vector<std::string>{"orders ( Memory Card )", "stock ( Phone Memory )"}));
  ExpectDirection(kHandheldToDesktop);
  ExpectSourceReset();
  // A device database chosen in the source list opens nothing.
  fx->window->OnSourceChosen(0);
  EXPECT_FALSE(fx->app.sourceOpen);
  EXPECT_TRUE(fx->prompt.asked.empty());

  // Refresh and the device choice list the phone's databases anew.
  WriteFile(PhoneData("DEV") + "/extra.pdb", "a database");
  fx->Control<QPushButton>(kIdRefresh)->click();
  EXPECT_EQ(SourceItems().size(), 3u) << testing::PrintToString(SourceItems());
  EXPECT_EQ(fx->Control<QComboBox>(kIdSourceCombo)->currentIndex(), -1);
  EXPECT_EQ(fx->app.devices.selectedDevice, 0);
  fs::remove(PhoneData("MMC") + "/orders.pdb");
  emit fx->Control<QComboBox>(kIdDeviceCombo)->activated(0);
  EXPECT_EQ(SourceItems(), (std::vector<std::string>{"extra ( Phone Memory )", "stock ( Phone Memory )"}));

  fx->Control<QRadioButton>(kIdToHandheld)->click();
  ExpectDirection(kDesktopToHandheld);
  ExpectSourceReset();
  const std::vector<std::string> items = SourceItems();
  EXPECT_NE(std::find(items.begin(), items.end(), kDataSource), items.end()) << testing::PrintToString(items);
  // Refresh leaves the data sources alone in this direction.
  fx->Control<QPushButton>(kIdRefresh)->click();
  EXPECT_EQ(SourceItems(), items);
  ChooseDataSource();
}

TEST_F(HandheldModeFlow, WithoutAPhoneTheWindowStaysDesktopToHandheld) {
  Open(2, true);
  ChooseDataSource();
  // The user's work: a table ticked, its fields, the query and a preview.
  fx->Control<CCheckList>(kIdTableList)->ClickRow(0);
  ASSERT_TRUE(WaitUntil([&] { return fx->Control<CPreviewGridCtrl>(kIdPreviewGrid)->Reader() != nullptr; }));
  fx->Control<QLineEdit>(kIdNameEdit)->setText("stock");
  const std::vector<std::string> items = SourceItems();
  const QString sourceText = fx->Control<QComboBox>(kIdSourceCombo)->currentText();
  const int fields = fx->Control<CCheckList>(kIdFieldList)->topLevelItemCount();
  const QString query = fx->Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText();
  fx->prompt.asked.clear();

  fx->Control<QRadioButton>(kIdToDesktop)->click();
  ASSERT_EQ(fx->prompt.MessageTexts(), (std::vector<std::string>{"No device connected"}));
  EXPECT_EQ(fx->prompt.asked[0].caption, "Mobile Tavrin");
  EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Information);
  ExpectDirection(kDesktopToHandheld);
  // The switch did not happen, so nothing of the user's work is lost.
  EXPECT_TRUE(fx->app.sourceOpen);
  EXPECT_EQ(SourceItems(), items);
  EXPECT_EQ(fx->Control<QComboBox>(kIdSourceCombo)->currentText(), sourceText);
  EXPECT_TRUE(fx->Control<CCheckList>(kIdTableList)->Ticked(0));
  EXPECT_EQ(fx->Control<CCheckList>(kIdFieldList)->topLevelItemCount(), fields);
  EXPECT_EQ(fx->Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText(), query);
  EXPECT_EQ(fx->Control<QLineEdit>(kIdNameEdit)->text(), "stock");
  EXPECT_NE(fx->Control<CPreviewGridCtrl>(kIdPreviewGrid)->Reader(), nullptr);
  for (int id : {kIdBrowse, kIdSaveAs, kIdSend, kIdToHandheld, kIdToDesktop})
    EXPECT_TRUE(fx->Control<QWidget>(id)->isEnabled()) << id;

  // Restore from the menu says the same and opens no dialog.
  fx->prompt.asked.clear();
  CModalAnswerer answerer({[](QDialog& dialog) {
    ADD_FAILURE() << "a dialog opened";
    dialog.reject();
  }});
  QAction* restore = RestoreAction();
  ASSERT_NE(restore, nullptr);
  restore->trigger();
  EXPECT_EQ(answerer.Answered(), 0u);
  EXPECT_EQ(fx->prompt.MessageTexts(), (std::vector<std::string>{"No device connected"}));
  EXPECT_EQ(fx->app.context.restoreDialogOpen, 0u);
}

TEST_F(HandheldModeFlow, RestoreFromTheMenuWritesTheBackupBackIntoTheTable) {
  ASSERT_EQ(Devices({"add-phone", "Nokia N95", "--serial", "77"}), 0);
  Open(2, true);
  // The table saved onto the phone as the user would, then backed up by the
  // phone's synchronisation.
  ChooseDataSource();
  CCheckList* tables = fx->Control<CCheckList>(kIdTableList);
  ASSERT_EQ(tables->topLevelItem(0)->text(0), "stock");
  tables->ClickRow(0);
  ASSERT_TRUE(WaitUntil([&] { return !fx->window->TableTimer().isActive(); }));
  ASSERT_NE(fx->app.GetActiveReader(), nullptr) << testing::PrintToString(fx->prompt.MessageTexts());
  fx->prompt.pathAnswers = {PhoneData("DEV") + "/stock.pdb"};
  fx->window->OnSaveAs();
  ASSERT_EQ(Devices({"backup", "phone1", "--working-folder", CurrentDirectory()}), 0);
  ASSERT_TRUE(fs::exists(CurrentDirectory() + "/Backup/Backup_1_77_P_stock.pdb"));
  // The desktop table changes after the backup; the source is closed first
  // so that the change does not wait on the preview's statement.
  fx->app.CloseSource(0);
  ASSERT_TRUE(ExecuteOnDataSource(kDataSource, {"DELETE FROM stock WHERE Id > 1", "UPDATE stock SET Item = 'x'"}));
  fx->prompt.asked.clear();

  int previousRows = -1, currentRows = -1, restoredRows = -1;
  CModalAnswerer answerer({[&](QDialog& dialog) {
    auto* restore = qobject_cast<CRestoreDlg*>(&dialog);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->parent(), nullptr);
    EXPECT_EQ(fx->app.context.restoreDialogOpen, 1u);
    // Opening the dialog emptied the main window.
    EXPECT_EQ(tables->topLevelItemCount(), 0);
    EXPECT_TRUE(fx->Control<QLineEdit>(kIdNameEdit)->text().isEmpty());
    EXPECT_TRUE(fx->Control<QPlainTextEdit>(kIdQueryEdit)->toPlainText().isEmpty());
    EXPECT_EQ(fx->Control<CPreviewGridCtrl>(kIdPreviewGrid)->Reader(), nullptr);
    EXPECT_EQ(restore->DeviceDatabaseList()->currentText(), "stock ( Phone Memory )");
    restore->CopyList()->setCurrentIndex(0);
    emit restore->CopyList()->activated(0);
    if (CTableReader* previous = restore->PreviousGrid()->Reader()) previousRows = previous->GetRowCount();
    if (CTableReader* current = restore->CurrentGrid()->Reader()) currentRows = current->GetRowCount();
    restore->RestoreButton()->click();
    if (CTableReader* current = restore->CurrentGrid()->Reader()) restoredRows = current->GetRowCount();
    dialog.accept();
  }});
  QAction* restoreCommand = RestoreAction();
  ASSERT_NE(restoreCommand, nullptr);
  restoreCommand->trigger();
  ASSERT_EQ(answerer.Answered(), 1u);
  EXPECT_EQ(previousRows, 3);
  EXPECT_EQ(currentRows, 1);
  EXPECT_EQ(restoredRows, 3);
  EXPECT_EQ(fx->prompt.MessageTexts(),
            (std::vector<std::string>{kRestoreQuestionText,
                                      "Backup restored successfully\n\n3 rows were written into stock."}));
  EXPECT_EQ(fx->app.context.restoreDialogOpen, 0u);
  // The reopened source stays open in the application after the dialog.
  ASSERT_TRUE(fx->app.sourceOpen);
  EXPECT_EQ(QueryRows(fx->app.odbcConnection.GetConnectionHandle(), "SELECT * FROM stock ORDER BY Id"), kStock);
}

}  // namespace
}  // namespace tavrin::test
