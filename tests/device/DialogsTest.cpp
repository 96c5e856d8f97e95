// The two device dialogs on the offscreen platform, driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "desktop/device/qt/DevicePathDlg.h"
#include "desktop/device/qt/TransferTargetDlg.h"
#include "tests/device/DeviceTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Presses a button as a user would. A standard button is looked up directly; one with its own
// caption is found by its role. A failed ASSERT leaves only this function, and the calling test
// goes on.
void Click(QDialog& dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QPushButton* button = box->button(which);
  if (button == nullptr) {
    // Buttons with their own captions: OK accepts, Cancel rejects.
    for (auto* candidate : box->buttons()) {
      const auto role = box->buttonRole(candidate);
      if ((which == QDialogButtonBox::Ok && role == QDialogButtonBox::AcceptRole) ||
          (which == QDialogButtonBox::Cancel && role == QDialogButtonBox::RejectRole)) {
        button = qobject_cast<QPushButton*>(candidate);
      }
    }
  }
  ASSERT_NE(button, nullptr);
  button->click();
}

DeviceRecord TwoMemories() {
  DeviceRecord record;
  record.serialNumber = "111";
  record.roots = {"C:", "E:"};
  // The order is phone total, card total, phone free, card free, in MB: here 1 MB is free on the
  // phone and 15 MB on the card.
  record.memory = {8.0f, 16.0f, 1.0f, 15.0f};
  return record;
}

// A suite name of its own gives these tests their own folders, which the base names after suite
// and test.
class Dialogs : public DeviceTest {};

TEST_F(Dialogs, TargetDialogChoosesAMemoryWithRoom) {
  const DeviceRecord record = TwoMemories();
  CTransferTargetModel model;
  model.SetDatabaseSize(2.0 * 1048576);  // more than the phone memory's 1 MB
  model.Open(&record);
  CTransferTargetDlg dialog(model);
  EXPECT_EQ(dialog.windowTitle(), "Mobile Tavrin");
  ASSERT_EQ(dialog.List()->count(), 2);
  EXPECT_EQ(dialog.List()->currentRow(), 0);
  EXPECT_EQ(dialog.List()->item(1)->text(), "Memory Card [ E: ] Total Memory: 16.000 MB Free Memory: 15.000 MB");

  dialog.show();
  // Row 0 is selected from the start, but the phone memory has 1 MB free and the database needs 2
  // MB, so OK shows a box and leaves the dialog open.
  Click(dialog, QDialogButtonBox::Ok);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(prompt.MessageTexts(),
            (std::vector<std::string>{"You do not have sufficient space for transferring database"}));

  // In Qt, clearing the selection leaves the current row as it was. The message that follows
  // therefore shows that OK goes by the selected line, not by the current one.
  dialog.List()->clearSelection();
  Click(dialog, QDialogButtonBox::Ok);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(prompt.MessageTexts().back(), "Please select where to transfer database");

  dialog.List()->setCurrentRow(1);
  Click(dialog, QDialogButtonBox::Ok);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(model.GetTargetRoot(), "E:");
}

TEST_F(Dialogs, TargetChooserRunsTheModalDialog) {
  const DeviceRecord record = TwoMemories();
  CTransferTargetModel model;
  model.SetDatabaseSize(1000);
  model.Open(&record);
  // Answers the dialog once it is the active modal window.
  QTimer poll;
  poll.setInterval(10);
  // The chooser blocks in the dialog's own event loop, so the answer has to come from a timer
  // started beforehand. Ticks that find no such dialog do nothing, and the timer stops before the
  // click so that the dialog is answered once.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<CTransferTargetDlg*>(QApplication::activeModalWidget())) {
      poll.stop();
      dialog->List()->setCurrentRow(1);
      Click(*dialog, QDialogButtonBox::Ok);
    }
  });
  poll.start();
  EXPECT_TRUE(MakeTransferTargetChooser(nullptr)(model));
  EXPECT_EQ(model.GetTargetRoot(), "E:");
}

TEST_F(Dialogs, DevicePathDialogBrowsesAndStoresTheFolder) {
  StoredWinMobile device;
  device.name = "iPAQ";
  std::string error;
  ASSERT_TRUE(AddStoredWinMobile(store, device, error));
  // Gives My Documents one sub-folder, so there is a further level to open and choose.
  fs::create_directories(WinMobileFileSystem(store, device) + "/IPSM/My Documents/Databases");
  CRemoteApi api;
  ASSERT_TRUE(api.Load(work));
  // The test opens the session before the dialog uses the library and closes it at the end, after
  // reading the stored folder back.
  api.RapiInit();

  CDevicePathDlg dialog(&api, Loader());
  EXPECT_EQ(dialog.windowTitle().toStdString(), LoadResourceString(stage, 801, false));
  // It opens on the stored folder: shown in the edit, opened down to it in
  // the tree and selected there.
  EXPECT_EQ(dialog.PathEdit()->text(), "\\IPSM\\My Documents");
  QTreeWidget* tree = dialog.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "\\");
  EXPECT_EQ(root->data(0, Qt::UserRole).toInt(), CDevicePathDlg::kListed);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "IPSM");
  EXPECT_EQ(root->child(1)->text(0), "Windows");
  // Folders not on the way stay unlisted: one placeholder child gives them
  // an expand button.
  EXPECT_EQ(root->child(1)->data(0, Qt::UserRole).toInt(), CDevicePathDlg::kNotListed);
  EXPECT_EQ(root->child(1)->childCount(), 1);
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->text(0), "My Documents");
  EXPECT_TRUE(tree->currentItem()->isSelected());

  dialog.show();
  // Lets the show and focus events through, as these could make the tree pick another current item
  // and so change the edit.
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.PathEdit()->text(), "\\IPSM\\My Documents") << "showing the dialog changed the folder";
  tree->setCurrentItem(root);
  EXPECT_EQ(dialog.PathEdit()->text(), "\\");

  QTreeWidgetItem* ipsm = root->child(0);
  tree->expandItem(ipsm);
  ASSERT_EQ(ipsm->childCount(), 1);
  QTreeWidgetItem* documents = ipsm->child(0);
  tree->setCurrentItem(documents);
  tree->expandItem(documents);
  // A count of one would fit a placeholder as well; the path that appears in the edit below proves
  // that this child is the real folder.
  ASSERT_EQ(documents->childCount(), 1);
  QTreeWidgetItem* databases = documents->child(0);
  // A folder without sub-folders keeps its expand button until it is
  // chosen or opened once.
  EXPECT_EQ(databases->childCount(), 1);
  tree->setCurrentItem(databases);
  EXPECT_EQ(dialog.PathEdit()->text(), "\\IPSM\\My Documents\\Databases");
  // Choosing the folder listed it. It has no sub-folders, so its placeholder goes and nothing
  // takes its place.
  EXPECT_EQ(databases->childCount(), 0);

  Click(dialog, QDialogButtonBox::Ok);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  std::string folder;
  // Read back through the library rather than from the dialog, so the check covers what OK really
  // stored.
  ASSERT_EQ(api.GetDeviceStoragePath(folder), 1);
  EXPECT_EQ(folder, "\\IPSM\\My Documents\\Databases");
  EXPECT_TRUE(prompt.asked.empty());
  api.RapiUninit();
}

TEST_F(Dialogs, DevicePathDialogClosesWhenTheFolderCannotBeRead) {
  CRemoteApi api;
  ASSERT_TRUE(api.Load(work));  // loaded, but no device in the store
  api.RapiInit();
  CDevicePathDlg dialog(&api, Loader());
  // Nobody presses a button here: the dialog has to close by itself, otherwise exec() would not
  // return.
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1023)}));
  EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);

  // Without the library the dialog opens empty and OK is refused.
  prompt.asked.clear();
  CDevicePathDlg empty(nullptr, Loader());
  empty.show();
  // With no library there is nothing to store the folder through, so OK answers with a box and
  // keeps the dialog open; Cancel must still close it.
  Click(empty, QDialogButtonBox::Ok);
  EXPECT_TRUE(empty.isVisible());
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1022)}));
  Click(empty, QDialogButtonBox::Cancel);
  EXPECT_FALSE(empty.isVisible());
  api.RapiUninit();
}

}  // namespace
}  // namespace tavrin

// The tests need their own main because Qt widgets can only be created while a QApplication
// exists. It is built first, so it takes its own options out of argv before the test library reads
// the rest, and it lives until the last test is done.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
