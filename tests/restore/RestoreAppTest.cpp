// The Restore dialog over the application object's own desktop source, as
// the main window runs it: the backup's source is reopened by the
// application, its content fetched into the application's reader, and the
// backup written back through the application's connection.
#include <gtest/gtest.h>

#include <QComboBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/restore/AppRestoreHost.h"
#include "desktop/app/restore/RestoreDlg.h"
#include "desktop/device/DeviceList.h"
#include "platform/Paths.h"
#include "standins/devicestore/DeviceStore.h"
#include "tests/app/AppTestSupport.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// The test prepares a backup with a connection of its own, empties the table, and then lets the
// dialog do everything else through the application object. The checks follow one pointer and one
// table: the grid must show the application's reader, and the application's connection must see
// the old rows again.
TEST(RestoreAppTest, TheApplicationsSourceIsReopenedAndWrittenBack) {
  const std::string database = test::FreshFolder("app-data") + "/shop.db";
  test::AddUserDataSource("TavrinRestoreApp", {"Driver=SQLite3", "Database=" + database});
  const std::string store = test::FreshFolder("app-devices");
  // Set before the device layer starts, so that the phone stored in this folder is the one it
  // finds.
  setenv("TAVRIN_DEVICE_STORE", store.c_str(), 1);
  StoredPhone phone;
  phone.name = "Nokia N95";
  phone.serial = "555";
  phone.phone = {true, "C:", 8 << 20};
  // Without a card the one database can only be listed as being in the phone memory.
  phone.card = {false, "", 0};
  std::string error;
  ASSERT_TRUE(AddStoredPhone(store, phone, error)) << error;
  // The text is no real database; the dialog is expected to list the file by its name.
  std::ofstream(StoredMemoryFolder(store, phone, "DEV") + "/Data/stock.pdb") << "on the phone";

  std::vector<std::string> original;
  {
    CAppContext context;
    COdbcConnection connection(context);
    ASSERT_EQ(connection.Connect(kOwnDataSourceName, 0, "TavrinRestoreApp", "", "", &error), 1) << error;
    ASSERT_EQ(test::ExecuteAll(connection.GetConnectionHandle(),
                               {"CREATE TABLE stock (Id INTEGER, Item VARCHAR(20))",
                                "INSERT INTO stock VALUES (1, 'nails')", "INSERT INTO stock VALUES (2, 'screws')"}),
              "");
    // Read before the delete further down, as the rows to compare with at the end.
    original = test::QueryRows(connection.GetConnectionHandle(), "SELECT * FROM stock ORDER BY Id");
    fs::create_directories(CurrentDirectory() + "/Backup");
    // The name has to fit the phone above for the dialog to find the copy: copy 1, serial 555, P
    // for the phone memory, and the database's name.
    ASSERT_EQ(test::MakeBackup(connection, context, "stock", CurrentDirectory() + "/Backup/Backup_1_555_P_stock.pdb"),
              "");
    ASSERT_EQ(test::ExecuteAll(connection.GetConnectionHandle(), {"DELETE FROM stock"}), "");
  }

  test::CAppFixture fixture(2, "app-work");
  CDeviceState state;
  CDeviceConnection device(state);
  StartDeviceLayer(state, device);
  RefreshDeviceList(state, device);
  // Drops whatever was asked during the start, because the message list is compared as a whole
  // later.
  fixture.prompt.asked.clear();

  CAppRestoreHost host(fixture.app);
  RestoreDlgSetup setup;
  setup.host = &host;
  setup.restoreDialogOpen = &fixture.app.context.restoreDialogOpen;
  {
    CRestoreDlg dialog(setup, device);
    dialog.OnInitDialog();
    EXPECT_EQ(fixture.app.context.restoreDialogOpen, 1u);
    ASSERT_EQ(dialog.DeviceDatabaseList()->currentText().toStdString(), "stock ( Phone Memory )");
    dialog.CopyList()->setCurrentIndex(0);
    dialog.ShowBackup();
    EXPECT_TRUE(fixture.app.sourceOpen);
    ASSERT_NE(fixture.app.GetActiveReader(), nullptr);
    EXPECT_EQ(dialog.CurrentGrid()->Reader(), fixture.app.GetActiveReader());
    // The table was emptied after the backup, so the current content has no rows until the
    // restore.
    EXPECT_EQ(fixture.app.GetActiveReader()->GetRowCount(), 0);
    dialog.RestoreBackup();
    EXPECT_EQ(fixture.prompt.MessageTexts(),
              (std::vector<std::string>{kRestoreQuestionText,
                                        "Backup restored successfully\n\n2 rows were written into stock."}));
    ASSERT_NE(dialog.CurrentGrid()->Reader(), nullptr);
    // The count goes from 0 to 2, so the grid's content was fetched again after the restore.
    EXPECT_EQ(dialog.CurrentGrid()->Reader()->GetRowCount(), 2);
    dialog.accept();
  }
  EXPECT_EQ(fixture.app.context.restoreDialogOpen, 0u);
  // Queried through the application's connection, which therefore has to be still usable after the
  // dialog is gone.
  EXPECT_EQ(test::QueryRows(fixture.app.odbcConnection.GetConnectionHandle(), "SELECT * FROM stock ORDER BY Id"),
            original);
  StopDeviceLayer(state, device);
}

}  // namespace
}  // namespace tavrin
