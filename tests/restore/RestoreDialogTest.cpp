// The Restore dialog on the offscreen platform with a scripted prompt, a
// simulated phone and a SQLite data source: a backup copy shown beside the
// table's current content and written back; a missing copy, a copy of a
// query and a phone that is not connected; and the main window's
// handheld-to-desktop helpers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/restore/HandheldMode.h"
#include "desktop/app/restore/RestoreDlg.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/device/DeviceList.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "platform/Paths.h"
#include "standins/devicestore/DeviceStore.h"
#include "tests/app/AppTestSupport.h"
#include "tests/restore/RestoreTestSupport.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDataSource = "TavrinRestoreDialog";


// Sets up a folder, a device store and an orders table of three rows for each test. A test then
// calls ConnectPhone or StartDevices, makes copies with MakeCopy, changes the table and drives a
// dialog built from DialogSetup. What the dialog asks lands in prompt_, and what it did to the
// table is read with Rows over a connection separate from the dialog's host.
class RestoreDialogTest : public ::testing::Test {
 protected:
  // One data source for all tests, written before the first connection
  // (the driver manager keeps what it read of odbc.ini while the file's
  // time stamp stays the same); each test starts its database afresh.
  static void SetUpTestSuite() {
    test::EnsureApplication();
    test::AddUserDataSource(kDataSource, {"Driver=SQLite3", "Database=" + DatabasePath()});
  }
  static std::string DatabasePath() {
    // Worked out once, on the first call from SetUpTestSuite. SetUp later moves the current
    // folder, and the data source must keep pointing at the same file.
    static const std::string path = test::CurrentFolder() + "/dialog-shop.db";
    return path;
  }

  void SetUp() override {
    test::EnsureApplication();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = test::FreshFolder(std::string("dialog.") + info->name());
    store_ = root_ + "/devices";
    fs::create_directories(store_);
    // The 1 replaces the value left by the test before, so each test sees only its own phones.
    setenv("TAVRIN_DEVICE_STORE", store_.c_str(), 1);
    // The backup copies are looked for below the current folder.
    previousFolder_ = fs::current_path();
    // Comes before the Backup folder is made, because CurrentDirectory must already mean this
    // test's folder.
    fs::current_path(root_);
    fs::create_directories(CurrentDirectory() + "/Backup");

    // Done before connecting: SQLite creates the file anew, whereas a database left by the
    // previous test would make CREATE TABLE fail.
    fs::remove(DatabasePath());
    std::string error;
    ASSERT_EQ(connection_.Connect(kOwnDataSourceName, 0, kDataSource, "", "", &error), 1) << error;
    ASSERT_EQ(test::ExecuteAll(Dbc(), {"CREATE TABLE orders (Id INTEGER, Item VARCHAR(20))",
                                       "INSERT INTO orders VALUES (1, 'tea')", "INSERT INTO orders VALUES (2, 'milk')",
                                       "INSERT INTO orders VALUES (3, 'bread')"}),
              "");
  }

  void TearDown() override {
    // The layer may not be running here: SetUp can fail before any test code starts it, and
    // TearDown runs even then.
    if (deviceStarted_) StopDeviceLayer(state_, device_);
    connection_.Disconnect();
    host_.CloseSource(nullptr);
    // Undoes the change made in SetUp, so the next test starts from the same folder.
    fs::current_path(previousFolder_);
  }

  SQLHDBC Dbc() { return connection_.GetConnectionHandle(); }
  std::vector<std::string> Rows() { return test::QueryRows(Dbc(), "SELECT * FROM orders ORDER BY Id"); }

  // A phone with serial 123 whose memory card holds the orders database,
  // connected and chosen as start-up and the device box do it.
  void ConnectPhone() {
    StoredPhone phone;
    phone.name = "Nokia N95";
    phone.serial = "123";
    phone.phone = {true, "C:", 8 << 20};
    phone.card = {true, "E:", 16 << 20};
    std::string error;
    ASSERT_TRUE(AddStoredPhone(store_, phone, error)) << error;
    // The MMC folder is the memory card, which is why the list shows "orders ( Memory Card )" and
    // the copies carry an M.
    std::ofstream(StoredMemoryFolder(store_, phone, "MMC") + "/Data/orders.pdb") << "on the phone";
    StartDevices();
  }
  // Kept apart from ConnectPhone so that a test can start the device layer on an empty store.
  void StartDevices() {
    StartDeviceLayer(state_, device_);
    deviceStarted_ = true;
    RefreshDeviceList(state_, device_);
  }

  // Backup copy n of the orders database of phone 123, made of the query.
  void MakeCopy(int copy, const std::string& query = {}) {
    const std::string path =
        CurrentDirectory() + "/Backup/Backup_" + std::to_string(copy) + "_123_M_orders.pdb";
    if (query.empty()) {
      ASSERT_EQ(test::MakeBackup(connection_, context_, "orders", path), "");
      return;
    }
    context_.currentSql = query;
    context_.currentTableName = "orders";
    COdbcTableReader reader(context_);
    ASSERT_TRUE(reader.Open(Dbc(), query));
    GenerationSource source;
    source.sourceText = connection_.GetConnectText();
    GenerationReport report;
    ASSERT_TRUE(GenerateDatabase(reader, path, "orders", context_, source, GenerationHooks{}, report));
    // Guards the tests built on this: the copy must be of the query kind, or their refusals would
    // prove nothing.
    ASSERT_EQ(report.sourceKind, kSourceKindStarQuery);
  }

  // The setup holds pointers to fixture members and a callback that counts how often the main
  // window is cleared, so a dialog made from it must not outlive the test.
  RestoreDlgSetup DialogSetup() {
    RestoreDlgSetup setup;
    setup.host = &host_;
    setup.restoreDialogOpen = &restoreDialogOpen_;
    setup.clearMainWindow = [this] { ++mainWindowCleared_; };
    return setup;
  }

  std::string root_, store_;
  fs::path previousFolder_;
  CAppContext context_;
  COdbcConnection connection_{context_};
  // The host gets a context of its own, so nothing it learns about the source can come from the
  // one used to make the copies.
  CAppContext hostContext_;
  CRestoreSourceHost host_{hostContext_};
  CDeviceState state_;
  CDeviceConnection device_{state_};
  bool deviceStarted_ = false;
  uint32_t restoreDialogOpen_ = 0;
  int mainWindowCleared_ = 0;
  CScriptedPrompt prompt_;
  // Declared after prompt_ and so destroyed before it; the guard never refers to a prompt that is
  // gone.
  CPromptGuard guard_{prompt_};
};

TEST_F(RestoreDialogTest, ACopyIsShownBesideTheCurrentContentAndWrittenBack) {
  ConnectPhone();
  const std::vector<std::string> original = Rows();
  // Only copy 2 exists, so the test also shows that the chosen entry, not simply the first,
  // decides which file is loaded.
  MakeCopy(2);
  // Changes the table after the copy was made: one row is left of three, and its Item differs, so
  // the two grids must disagree.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM orders WHERE Id > 1", "UPDATE orders SET Item = 'changed'"}), "");

  CRestoreDlg dialog(DialogSetup(), device_);
  dialog.OnInitDialog();
  EXPECT_EQ(restoreDialogOpen_, 1u);
  EXPECT_EQ(mainWindowCleared_, 1);
  ASSERT_EQ(dialog.DeviceDatabaseList()->count(), 1);
  EXPECT_EQ(dialog.DeviceDatabaseList()->currentText().toStdString(), "orders ( Memory Card )");
  EXPECT_EQ(dialog.CopyList()->count(), 4);
  EXPECT_EQ(dialog.CopyList()->itemText(0).toStdString(), "Last Sync");
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(prompt_.asked.empty()) << prompt_.MessageTexts().front();

  // The list counts from 0 and the files from 1, so index 1 loads Backup_2.
  dialog.CopyList()->setCurrentIndex(1);
  dialog.ShowBackup();
  EXPECT_EQ(dialog.BackupPath(), CurrentDirectory() + "/Backup/Backup_2_123_M_orders.pdb");
  ASSERT_NE(dialog.PreviousGrid()->Reader(), nullptr);
  EXPECT_EQ(dialog.PreviousGrid()->Reader()->GetRowCount(), 3);
  // Cells are addressed from 1 here: row 2, column 2 is the Item of the second order.
  EXPECT_EQ(dialog.PreviousGrid()->CellText(2, 2).toStdString(), "milk");
  ASSERT_NE(dialog.CurrentGrid()->Reader(), nullptr);
  EXPECT_EQ(dialog.CurrentGrid()->Reader()->GetRowCount(), 1);
  EXPECT_EQ(dialog.CurrentGrid()->CellText(1, 2).toStdString(), "changed");

  // A picture for people.
  dialog.show();
  // The folder must exist, since saving a picture does not create it.
  fs::create_directories(TAVRIN_SCREENSHOT_DIR);
  EXPECT_TRUE(dialog.grab().save(QString::fromUtf8(TAVRIN_SCREENSHOT_DIR "/restore-dialog.png")));
  dialog.hide();

  // Asked first; No leaves everything as it is.
  prompt_.messageAnswers = {PromptAnswer::No};
  // The single message shows that a No ends the restore without a further report, and the one
  // remaining row shows that nothing was written.
  dialog.RestoreBackup();
  EXPECT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{kRestoreQuestionText}));
  EXPECT_EQ(prompt_.asked.back().icon, PromptIcon::Question);
  EXPECT_EQ(prompt_.asked.back().buttons, PromptButtons::YesNo);
  EXPECT_EQ(Rows().size(), 1u);

  prompt_.asked.clear();
  // Goes through the button this time, so its connection to the restore is covered as well as the
  // method.
  dialog.RestoreButton()->click();
  ASSERT_EQ(prompt_.asked.size(), 2u);
  EXPECT_EQ(prompt_.asked[1].text, "Backup restored successfully\n\n3 rows were written into orders.");
  EXPECT_EQ(prompt_.asked[1].icon, PromptIcon::Information);
  // Both changes are undone: the two deleted rows are back and 'changed' reads 'tea' again.
  EXPECT_EQ(Rows(), original);
  ASSERT_NE(dialog.CurrentGrid()->Reader(), nullptr);
  // The grid held one row before, so the current content was read again after the restore.
  EXPECT_EQ(dialog.CurrentGrid()->Reader()->GetRowCount(), 3);

  dialog.reject();
  EXPECT_EQ(restoreDialogOpen_, 0u);
  // The reopened source stays open after the dialog.
  EXPECT_TRUE(host_.SourceOpen());
}

TEST_F(RestoreDialogTest, WithoutACopyChosenTheFirstIsLoadedAndAMissingCopyLeavesTheGridEmpty) {
  ConnectPhone();
  // Copy 1, which the dialog falls back to, is left out on purpose.
  MakeCopy(2);
  CRestoreDlg dialog(DialogSetup(), device_);
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.CopyList()->currentIndex(), -1);
  dialog.ShowBackup();
  EXPECT_EQ(dialog.CopyList()->currentIndex(), 0);
  // The path names the copy that was looked for, even though no such file exists.
  EXPECT_EQ(dialog.BackupPath(), CurrentDirectory() + "/Backup/Backup_1_123_M_orders.pdb");
  EXPECT_EQ(dialog.PreviousGrid()->Reader(), nullptr);
  EXPECT_EQ(dialog.CurrentGrid()->Reader(), nullptr);
  // Showing a missing copy stays silent; only the attempt to restore it brings up a message.
  EXPECT_TRUE(prompt_.asked.empty());
  dialog.RestoreBackup();
  EXPECT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{kNotValidBackupText}));
  EXPECT_EQ(Rows().size(), 3u);
}

// Viewing and restoring have separate rules: a copy of a query fills the grid like any other, but
// it is no faithful image of the table, so the restore turns it down.
TEST_F(RestoreDialogTest, ACopyOfAQueryIsShownButNotRestored) {
  ConnectPhone();
  MakeCopy(1, "Select * from orders order by Id");
  // The copy has three rows and the table two from here on, so the counts below tell which of them
  // a grid or a query is showing.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM orders WHERE Id = 3"}), "");
  CRestoreDlg dialog(DialogSetup(), device_);
  dialog.OnInitDialog();
  dialog.CopyList()->setCurrentIndex(0);
  dialog.ShowBackup();
  ASSERT_NE(dialog.PreviousGrid()->Reader(), nullptr);
  EXPECT_EQ(dialog.PreviousGrid()->Reader()->GetRowCount(), 3);
  EXPECT_EQ(dialog.LoadedSource().kind, kSourceKindStarQuery);
  dialog.RestoreBackup();
  EXPECT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{kNotValidBackupText}));
  EXPECT_EQ(prompt_.asked.back().icon, PromptIcon::Information);
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(RestoreDialogTest, ChoosingAnotherDatabaseUnloadsTheCopy) {
  ConnectPhone();
  MakeCopy(1);
  CRestoreDlg dialog(DialogSetup(), device_);
  dialog.OnInitDialog();
  dialog.CopyList()->setCurrentIndex(0);
  dialog.ShowBackup();
  ASSERT_TRUE(dialog.BackupLoaded());
  // Called directly, as there is only one database in the list. Choosing again, even the same one,
  // has to drop the loaded copy and clear both grids, so that no restore can use a copy belonging
  // to an earlier choice.
  dialog.OnDeviceDatabaseChosen();
  EXPECT_FALSE(dialog.BackupLoaded());
  EXPECT_EQ(dialog.PreviousGrid()->Reader(), nullptr);
  EXPECT_EQ(dialog.CurrentGrid()->Reader(), nullptr);
}

TEST_F(RestoreDialogTest, WithoutAPhoneNothingIsListedAndRestoreSaysSo) {
  StartDevices();
  // Refreshing the list already reports the missing phone; that message is checked and cleared so
  // the next count covers the dialog alone.
  ASSERT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{kNoDeviceConnectedText}));
  prompt_.asked.clear();
  CRestoreDlg dialog(DialogSetup(), device_);
  dialog.OnInitDialog();
  // Opening the dialog asks two things in this order: first that no device is connected, then that
  // there is no valid profile.
  ASSERT_EQ(prompt_.asked.size(), 2u);
  EXPECT_EQ(prompt_.asked[0].text, kNoDeviceConnectedText);
  EXPECT_EQ(prompt_.asked[0].caption, kRestorePlusCaption);
  EXPECT_EQ(prompt_.asked[0].icon, PromptIcon::Information);
  EXPECT_EQ(prompt_.asked[1].text, kNoValidProfileText);
  EXPECT_EQ(prompt_.asked[1].icon, PromptIcon::None);
  EXPECT_EQ(dialog.DeviceDatabaseList()->count(), 0);
  prompt_.asked.clear();
  dialog.RestoreBackup();
  // Restoring with an empty list gives a third text, different from the two shown on opening.
  EXPECT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{kNoValidDeviceDatabaseText}));
}

TEST_F(RestoreDialogTest, TheHandheldToDesktopModeWithAndWithoutAPhone) {
  StartDevices();
  prompt_.asked.clear();
  // No phone: the mode is refused and the Restore command opens nothing.
  EXPECT_FALSE(HandheldToDesktopDatabases(device_).has_value());
  RunRestoreCommand(DialogSetup(), device_);
  // One message from each of the two calls above. The flag below stays 0, so the command stopped
  // before opening a dialog.
  EXPECT_EQ(prompt_.MessageTexts(), (std::vector<std::string>{kNoDeviceConnectedText, kNoDeviceConnectedText}));
  EXPECT_EQ(prompt_.asked[0].caption, kRestoreCaption);
  EXPECT_EQ(restoreDialogOpen_, 0u);
  StopDeviceLayer(state_, device_);
  // Reset along with the stop, so that TearDown does not stop the layer again if ConnectPhone
  // fails before restarting it.
  deviceStarted_ = false;

  prompt_.asked.clear();
  ConnectPhone();
  const auto databases = HandheldToDesktopDatabases(device_);
  ASSERT_TRUE(databases.has_value());
  EXPECT_EQ(*databases, (std::vector<std::string>{"orders ( Memory Card )"}));
  EXPECT_TRUE(prompt_.asked.empty());
  QComboBox sourceList;
  // An entry from the other direction, which must be gone after the fill: the count is 1, not 2.
  sourceList.addItem(QStringLiteral("TavrinMariaDB"));
  FillSourceListWithDatabases(&sourceList, *databases, true);
  ASSERT_EQ(sourceList.count(), 1);
  EXPECT_EQ(sourceList.currentText().toStdString(), "orders ( Memory Card )");
  // With false the same list is filled but no entry is selected.
  FillSourceListWithDatabases(&sourceList, *databases, false);
  EXPECT_EQ(sourceList.currentIndex(), -1);

  // The parent is declared before its children, so they are destroyed first and take themselves
  // out of it; otherwise it would try to delete objects on the stack.
  QWidget window;
  QWidget browse(&window), saveAs(&window), send(&window), filter(&window), order(&window), preview(&window);
  QLabel source(&window), name(&window);
  // A child widget counts as visible only while its window is shown, so the checks below need
  // this.
  window.show();
  const DirectionControls controls{&browse, &saveAs, &send, &filter, &order, &preview, &source, &name};
  ApplyDirection(controls, kHandheldToDesktop);
  EXPECT_FALSE(browse.isVisible());
  EXPECT_FALSE(send.isVisible());
  EXPECT_TRUE(saveAs.isVisible());
  // False only if all three are disabled, as one enabled control would make it true.
  EXPECT_FALSE(filter.isEnabled() || order.isEnabled() || preview.isEnabled());
  EXPECT_EQ(source.text().toStdString(), kSourceCaptionHandheld);
  EXPECT_EQ(name.text().toStdString(), kNameCaptionHandheld);
  // Switching back shows that the direction restores what it hid and disabled, captions included.
  ApplyDirection(controls, kDesktopToHandheld);
  EXPECT_TRUE(browse.isVisible() && send.isVisible());
  EXPECT_TRUE(filter.isEnabled() && order.isEnabled() && preview.isEnabled());
  EXPECT_EQ(source.text().toStdString(), kSourceCaptionDesktop);
  EXPECT_EQ(name.text().toStdString(), kNameCaptionDesktop);

  // With a phone the Restore command runs the dialog modally.
  test::CModalAnswerer answerer({[this](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), kRestoreDlgTitle);
    EXPECT_EQ(restoreDialogOpen_, 1u);
    dialog.reject();
  }});
  // Returns only after the dialog is closed, so the answerer has to be in place beforehand; its
  // reject ends the modal run.
  RunRestoreCommand(DialogSetup(), device_);
  // Without this count the checks inside the callback could be skipped unnoticed if no dialog had
  // appeared.
  EXPECT_EQ(answerer.Answered(), 1u);
  EXPECT_EQ(restoreDialogOpen_, 0u);
}

}  // namespace
}  // namespace tavrin
