// The device half of the main window over real controls: the device box,
// Refresh, the Palm user box, the storage-folder poll and the Send of the
// device editions.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include "desktop/device/DeviceList.h"
#include "desktop/device/qt/DeviceControls.h"
#include "tests/device/DeviceTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Pumps the Qt event loop until done() holds, so timer ticks and queued events can bring it about.
// The condition is tested before the clock: one that already holds returns true without processing
// any event.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class DeviceControls : public DeviceTest {
 protected:
  void SetUp() override {
    // The base goes first: it fills stage and work, and Loader() copies stage at the moment it is
    // called.
    DeviceTest::SetUp();
    window = std::make_unique<QWidget>();
    deviceCombo = new QComboBox(window.get());
    userCombo = new QComboBox(window.get());
    refresh = new QPushButton(window.get());
    folderButton = new QPushButton(window.get());
    controls = std::make_unique<CDeviceControls>(state, connection, Loader(), window.get());
    controls->Attach(deviceCombo, refresh, userCombo, folderButton);
  }

  void TearDown() override {
    // Taken down in the reverse order of use: the controls before the window that deletes their
    // widgets, then the device layer, and the prompt guard in the base last, so a box raised while
    // the layer stops still reaches the scripted prompt.
    controls.reset();
    window.reset();
    StopDeviceLayer(state, connection);
    DeviceTest::TearDown();
  }

  // Makes a generator for Send. It holds its own copy of content and notes the path it was given,
  // so a test can check afterwards whether the staged file is still there.
  std::function<bool(const std::string&)> Writer(const std::string& content) {
    return [this, content](const std::string& path) {
      stagingPath = path;
      return WriteFile(path, content);
    };
  }

  CDeviceState state;
  // Built from state, so it must stay declared after it: members are initialised in order of
  // declaration and destroyed in reverse.
  CDeviceConnection connection{state};
  std::unique_ptr<QWidget> window;
  // The four widgets are children of window, which deletes them; these pointers own nothing.
  QComboBox* deviceCombo = nullptr;
  QComboBox* userCombo = nullptr;
  QPushButton* refresh = nullptr;
  QPushButton* folderButton = nullptr;
  std::unique_ptr<CDeviceControls> controls;
  std::string stagingPath;
};

TEST_F(DeviceControls, WindowsMobilePollStoresTheDefaultFolderAndSendUsesIt) {
  StoredWinMobile device;
  device.name = "iPAQ";
  std::string error;
  ASSERT_TRUE(AddStoredWinMobile(store, device, error));
  controls->SetUpEdition(0, work);
  ASSERT_TRUE(controls->RemoteApi().IsLoaded());
  EXPECT_TRUE(controls->StorageTimer().isActive());
  EXPECT_EQ(controls->StorageTimer().interval(), 1000);

  const std::string registry = WinMobileRegistryFile(store, device);
  // The registry file is read anew on each pass because a timer tick writes it. With a tick every
  // 1000 ms, the 5000 ms limit leaves room for several tries.
  ASSERT_TRUE(WaitUntil([&] { return ReadStoredRegistry(registry).keys.count("hkcu\\software\\pdbstoragepath") != 0; },
                        5000));
  EXPECT_EQ(ReadStoredRegistry(registry).keys["hkcu\\software\\pdbstoragepath"]["path"].data, "\\IPSM\\My Documents");
  // The tick starts the poll again.
  EXPECT_TRUE(controls->StorageTimer().isActive());

  controls->PauseStorageTimer();
  ASSERT_TRUE(controls->Send(0, work, "Stock", Writer("wm")));
  controls->ResumeStorageTimer();
  // The folder \IPSM\My Documents on the device is the folder /IPSM/My Documents below the
  // device's file system here, so finding the file there shows that the send used the folder the
  // poll had stored.
  EXPECT_EQ(ReadFile(WinMobileFileSystem(store, device) + "/IPSM/My Documents/Stock.pdb"), "wm");
  EXPECT_FALSE(fs::exists(stagingPath));
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1010)}));

  // The device-folder button stops the poll while its dialog runs.
  bool activeDuringDialog = true;
  // Stands in for the modal dialog and looks at the timer from inside it. activeDuringDialog
  // starts as true, so the check after the click also fails if this hook never runs.
  controls->runDevicePathDialog = [&](CRemoteApi* api) {
    activeDuringDialog = controls->StorageTimer().isActive();
    EXPECT_EQ(api, &controls->RemoteApi());
  };
  folderButton->click();
  EXPECT_FALSE(activeDuringDialog);
  EXPECT_TRUE(controls->StorageTimer().isActive());
}

TEST_F(DeviceControls, RemoteApiThatCannotBeLoaded) {
  // The library in work is a link into the stage. It has to be removed first, since writing
  // through the link would overwrite the staged library that the other tests load.
  fs::remove(work + "/rapi.so");
  WriteFile(work + "/rapi.so", "not a library");
  controls->SetUpEdition(0, work);
  EXPECT_FALSE(controls->RemoteApi().IsLoaded());
  // The poll runs once and stops.
  ASSERT_TRUE(WaitUntil([&] { return !controls->StorageTimer().isActive(); }, 5000));
  bool generated = false;
  // The generator would succeed (the assignment yields true), so generated staying false shows
  // that the library is checked before a file is staged.
  EXPECT_FALSE(controls->Send(0, work, "Stock", [&](const std::string&) { return generated = true; }));
  EXPECT_FALSE(generated);
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1012)}));
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);
}

TEST_F(DeviceControls, PalmUserBoxAndSend) {
  std::string error;
  ASSERT_TRUE(AddStoredPalmUser(store, "Zoe", error));
  ASSERT_TRUE(AddStoredPalmUser(store, "Ann Lee", error));
  controls->SetUpEdition(1, work);
  ASSERT_EQ(userCombo->count(), 2);
  EXPECT_EQ(userCombo->currentText(), "Ann Lee");
  // Ann Lee stands first although she was added second, so row 1 is Zoe, and her queue is the one
  // that must receive the file.
  userCombo->setCurrentIndex(1);
  ASSERT_TRUE(controls->Send(1, work, "Stock", Writer("palm")));
  EXPECT_EQ(ReadFile(*StoredPalmQueue(store, "Zoe") + "/Stock.pdb"), "palm");
  EXPECT_FALSE(fs::exists(stagingPath));
  EXPECT_TRUE(prompt.asked.empty());

  // An empty box (the aide knows no users): the send says so.
  userCombo->clear();
  EXPECT_FALSE(controls->Send(1, work, "Stock", Writer("palm")));
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{kPalmUserMissingText}));
}

TEST_F(DeviceControls, DeviceBoxRefreshAndPhoneSend) {
  AddPhone("Nokia N95", "111", true);
  AddPhone("Nokia E61", "222", false);
  StartDeviceLayer(state, connection);
  controls->SetUpEdition(2, work);
  controls->RefreshDeviceList();
  ASSERT_EQ(deviceCombo->count(), 2);
  // Box rows and records are numbered differently. Records follow the order of adding (N95 is 0,
  // E61 is 1) while the box is sorted, so its row 0 is record 1 and choosing row 1 below selects
  // record 0.
  EXPECT_EQ(deviceCombo->itemText(0), "Nokia E61 222");
  EXPECT_EQ(state.selectedDevice, 1);

  controls->OnDeviceChosen(1);
  EXPECT_EQ(state.selectedDevice, 0);
  std::vector<std::string> lines;
  controls->chooseTarget = [&](CTransferTargetModel& model) {
    lines = model.Lines();
    return model.Accept(1);
  };
  ASSERT_TRUE(controls->Send(2, work, "Stock", Writer("phone")));
  EXPECT_EQ(stagingPath, work + "/temp/Stock.pdb");
  EXPECT_EQ(lines.size(), 2u);
  const std::string received = store + "/nokia/phone1/MMC/Data/Stock.pdb";
  // Send can return before the file has arrived, so its content is polled. ReadFile gives an empty
  // string for a missing file, which simply counts as not there yet.
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(received) == "phone"; }, 10000));

  // Refresh with the phones gone: the wait box comes and goes, nothing is
  // chosen.
  std::string error;
  ASSERT_TRUE(RemoveStoredDevice(store, "phone1", error));
  ASSERT_TRUE(RemoveStoredDevice(store, "phone2", error));
  // Both hooks raise the same counter, so 2 stands for one begin and one end.
  int waits = 0;
  controls->beginWait = [&] { ++waits; };
  controls->endWait = [&] { ++waits; };
  refresh->click();
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(deviceCombo->count(), 0);
  EXPECT_EQ(state.selectedDevice, -1);
  EXPECT_TRUE(prompt.asked.empty());
}

}  // namespace
}  // namespace tavrin
