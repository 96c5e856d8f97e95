// Send from the main window to the handheld of each device edition, end to
// end: a comma-separated table previewed through our driver, the database
// generated, and the stand-in device software acting on a device store of
// the test's own (Windows Mobile through the remote API, Palm through the
// install aide, a phone through the phone suite's transfer program, the
// BlackBerry staging folder). The device box, Refresh and the target dialog
// are the real controls.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "AppTestSupport.h"
#include "desktop/app/WaitBox.h"
#include "desktop/device/DeviceList.h"
#include "desktop/device/qt/DeviceControls.h"
#include "desktop/device/qt/TransferTargetDlg.h"
#include "desktop/handheld/PdbTableFile.h"
#include "standins/devicestore/DeviceStore.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

class DeviceSendFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->name());
    store = MakeFolder("devices-" + name);
    setenv("TAVRIN_DEVICE_STORE", store.c_str(), 1);
    data = MakeFolder("data-" + name);
    WriteFile(data + "/items.csv", "ID,Label\n1,one\n2,two\n3,three\n");
    workName = "work-" + name;
  }

  // The window of an edition over a working folder that holds the staged
  // device software beside the program, as the stage does; withRemoteApi
  // false puts a file there that is no library in place of the remote API
  // (the loader would find the staged one on its path otherwise).
  void Open(int edition, bool withRemoteApi = true, bool startDevices = false) {
    fx = std::make_unique<CAppFixture>(edition, workName, [&](CAppFixture& f) {
      for (const char* part : {"rapi.so", "InstAide.so", "PCSuite"}) {
        if (!withRemoteApi && std::string(part) == "rapi.so") {
          WriteFile(f.workingFolder + "/rapi.so", "not a library");
          continue;
        }
        fs::create_symlink(fs::path(StageDir()) / part, fs::path(f.workingFolder) / part);
      }
      // As start-up does before the window opens.
      if (startDevices) StartDeviceLayer(f.app.devices, f.app.deviceConnection);
    });
  }

  // Previews the rows of items.csv (all, or those with ID below maxId) and
  // names the database.
  void PreviewItems(const std::string& databaseName, int maxId = 0) {
    std::string error;
    if (!fx->app.sourceOpen) {
      ASSERT_TRUE(fx->app.OpenSource(data, "", "", 5, error, true)) << error;
    }
    const std::vector<std::string> tables = fx->app.ListTables();
    ASSERT_EQ(tables.size(), 1u);
    std::string query = "Select * from \"" + tables[0] + "\"";
    if (maxId > 0) query += " where ID < " + std::to_string(maxId);
    fx->Control<QPlainTextEdit>(kIdQueryEdit)->setPlainText(QString::fromStdString(query));
    fx->window->Preview();
    ASSERT_NE(fx->app.GetActiveReader(), nullptr) << testing::PrintToString(fx->prompt.MessageTexts());
    fx->Control<QLineEdit>(kIdNameEdit)->setText(QString::fromStdString(databaseName));
    fx->prompt.asked.clear();
  }

  // The rows of a generated database file, -1 when it cannot be read.
  static int RowsOf(const std::string& path) {
    CPdbTableFile file;
    return file.Open(path) ? file.GetRowCount() : -1;
  }

  std::string Text(uint16_t id) { return fx->app.LoadResourceString(id, true); }

  std::string store, data, workName;
  std::unique_ptr<CAppFixture> fx;
};

TEST_F(DeviceSendFlow, WindowsMobileCopiesIntoTheStorageFolder) {
  StoredWinMobile device;
  device.name = "iPAQ";
  std::string error;
  ASSERT_TRUE(AddStoredWinMobile(store, device, error)) << error;
  Open(0);
  CDeviceControls* devices = fx->window->Devices();
  ASSERT_TRUE(devices->RemoteApi().IsLoaded());
  EXPECT_TRUE(fx->Control<QWidget>(kIdUserCombo)->isHidden());
  // The first tick of the poll gives the device its storage folder.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::string folder;
        return devices->RemoteApi().GetDeviceStoragePath(folder) == 1 && folder == "\\IPSM\\My Documents";
      },
      5000));
  PreviewItems("Items");
  fx->window->OnSend();
  EXPECT_EQ(RowsOf(WinMobileFileSystem(store, device) + "/IPSM/My Documents/Items.pdb"), 3);
  EXPECT_FALSE(fs::exists(fx->workingFolder + "/Items.pdb")) << "the staging file is deleted";
  ASSERT_EQ(fx->prompt.MessageTexts(), (std::vector<std::string>{Text(1010)}));
  EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Information);
  // Send restarts the poll it paused.
  EXPECT_TRUE(devices->StorageTimer().isActive());
}

TEST_F(DeviceSendFlow, WindowsMobileWithoutTheRemoteApi) {
  StoredWinMobile device;
  device.name = "iPAQ";
  std::string error;
  ASSERT_TRUE(AddStoredWinMobile(store, device, error)) << error;
  Open(0, false);
  EXPECT_FALSE(fx->window->Devices()->RemoteApi().IsLoaded());
  PreviewItems("Items");
  fx->window->OnSend();
  ASSERT_EQ(fx->prompt.MessageTexts(), (std::vector<std::string>{Text(1012)}));
  EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Error);
  EXPECT_FALSE(fs::exists(fx->workingFolder + "/Items.pdb")) << "nothing is generated";
  EXPECT_TRUE(StoreListFiles(WinMobileFileSystem(store, device) + "/IPSM/My Documents").empty());
}

TEST_F(DeviceSendFlow, PalmQueuesForTheChosenUser) {
  std::string error;
  ASSERT_TRUE(AddStoredPalmUser(store, "Zoe", error)) << error;
  ASSERT_TRUE(AddStoredPalmUser(store, "Ann Lee", error)) << error;
  Open(1);
  auto* users = fx->Control<QComboBox>(kIdUserCombo);
  ASSERT_EQ(users->count(), 2);
  EXPECT_EQ(users->currentText(), "Ann Lee");
  EXPECT_TRUE(fx->Control<QWidget>(kIdDeviceFolder)->isHidden());
  users->setCurrentIndex(users->findText("Zoe"));
  // A name that would lead out of a folder is refused before anything is
  // generated or sent.
  for (const char* unsafe : {"Stock/2", "..", "two\nlines"}) {
    PreviewItems(unsafe);
    fx->window->OnSend();
    ASSERT_EQ(fx->prompt.asked.size(), 1u) << unsafe;
    EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Error) << unsafe;
    EXPECT_NE(fx->prompt.asked[0].text.find("database name"), std::string::npos) << fx->prompt.asked[0].text;
    EXPECT_TRUE(StoreListFiles(*StoredPalmQueue(store, "Zoe")).empty()) << unsafe;
  }
  PreviewItems("Stock 2");
  fx->window->OnSend();
  EXPECT_TRUE(fx->prompt.asked.empty()) << testing::PrintToString(fx->prompt.MessageTexts());
  EXPECT_EQ(RowsOf(*StoredPalmQueue(store, "Zoe") + "/Stock 2.pdb"), 3);
  EXPECT_TRUE(StoreListFiles(*StoredPalmQueue(store, "Ann Lee")).empty());
  EXPECT_FALSE(fs::exists(fx->workingFolder + "/Stock 2.pdb")) << "the staging file is deleted";
}

TEST_F(DeviceSendFlow, PhoneWithMemoryCardThroughTheTargetDialog) {
  StoredPhone phone;
  phone.name = "Nokia N95";
  phone.serial = "111";
  phone.phone = {true, "C:", 8 << 20};
  phone.card = {true, "E:", 16 << 20};
  std::string error;
  ASSERT_TRUE(AddStoredPhone(store, phone, error)) << error;
  Open(2, true, true);
  EXPECT_EQ(fx->app.devices.deviceApiReady, 1u);
  EXPECT_TRUE(fx->prompt.asked.empty()) << "a phone is connected: no notice at start";
  auto* deviceBox = fx->Control<QComboBox>(kIdDeviceCombo);
  ASSERT_EQ(deviceBox->count(), 1);
  EXPECT_EQ(deviceBox->currentText(), "Nokia N95 111");
  EXPECT_EQ(fx->app.devices.selectedDevice, 0);

  PreviewItems("Items");
  std::vector<QString> lines;
  CModalAnswerer answerer({[&](QDialog& dialog) {
    auto* target = qobject_cast<CTransferTargetDlg*>(&dialog);
    ASSERT_NE(target, nullptr);
    for (int row = 0; row < target->List()->count(); ++row) lines.push_back(target->List()->item(row)->text());
    target->List()->setCurrentRow(1);
    auto* buttons = target->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
  }});
  fx->window->OnSend();
  EXPECT_EQ(answerer.Answered(), 1u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].startsWith("Memory Card")) << lines[1].toStdString();
  const std::string staged = fx->workingFolder + "/temp/Items.pdb";
  EXPECT_EQ(RowsOf(staged), 3) << "the staged file stays while the window is open";
  const std::string received = StoredMemoryFolder(store, ListStoredPhones(store).at(0), "MMC") + "/Data/Items.pdb";
  ASSERT_TRUE(WaitUntil([&] { return RowsOf(received) == 3; }, 10000)) << received;

  // The phone goes: Send says so, and Refresh (with its wait box) leaves
  // nothing chosen.
  ASSERT_TRUE(RemoveStoredDevice(store, ListStoredPhones(store).at(0).id, error)) << error;
  fx->prompt.asked.clear();
  fx->window->OnSend();
  ASSERT_EQ(fx->prompt.MessageTexts(), (std::vector<std::string>{"No device connected"}));
  EXPECT_EQ(fx->prompt.asked[0].icon, PromptIcon::Information);
  // The window's wait box is up while the list is rebuilt, and gone after.
  CDeviceControls* devices = fx->window->Devices();
  bool waitShown = false;
  const std::function<void()> showWait = devices->beginWait;
  devices->beginWait = [&] {
    showWait();
    for (CWaitBox* box : fx->window->findChildren<CWaitBox*>()) waitShown = waitShown || box->isVisible();
  };
  fx->Control<QPushButton>(kIdRefresh)->click();
  EXPECT_TRUE(waitShown);
  for (CWaitBox* box : fx->window->findChildren<CWaitBox*>()) EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(deviceBox->count(), 0);
  EXPECT_EQ(fx->app.devices.selectedDevice, -1);
  fx.reset();
  EXPECT_FALSE(fs::exists(staged)) << "the staging folder is emptied when the window closes";
}

TEST_F(DeviceSendFlow, BlackBerryOverwritesTheStagedFile) {
  Open(4);
  PreviewItems("Items");
  fx->window->OnSend();
  const std::string staged = fx->workingFolder + "/Install/Items.pdb";
  EXPECT_EQ(RowsOf(staged), 3);
  PreviewItems("Items", 2);
  fx->window->OnSend();
  EXPECT_EQ(RowsOf(staged), 1);
  EXPECT_EQ(fx->prompt.MessageTexts(), (std::vector<std::string>{Text(1013)}));
}

}  // namespace
}  // namespace tavrin::test
