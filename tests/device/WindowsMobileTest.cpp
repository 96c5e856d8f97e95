/*
 * Runs the send to a Windows Mobile device, and the model behind the folder dialog, against a
 * device kept as files in a store. A send has the database generated as a staging file in the work
 * folder, then copies it to the folder named in the device's registry. The tests set or read that
 * registry value directly in its file and judge the outcome by the device's files, the messages
 * shown and whether the staging file is gone. The tick, the send and the dialog model share one
 * remote API object, which Open must load and start before anything can reach the device.
 */
#include <gtest/gtest.h>

#include "desktop/device/DevicePath.h"
#include "desktop/device/DeviceSend.h"
#include "desktop/device/RemoteApi.h"
#include "tests/device/DeviceTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class WindowsMobile : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    device.name = "iPAQ";
    std::string error;
    ASSERT_TRUE(AddStoredWinMobile(store, device, error)) << error;
    fileSystem = WinMobileFileSystem(store, device);
  }

  // Also runs when an ASSERT ended the test early. The API is shut down before the base fixture
  // cleans up.
  void TearDown() override {
    api.RapiUninit();
    DeviceTest::TearDown();
  }

  // A failing ASSERT leaves only this method, not the test that called it. RapiInit is expected to
  // give 1 even when no device is connected.
  void Open() {
    ASSERT_TRUE(api.Load(work));
    ASSERT_EQ(api.RapiInit(), 1);
  }

  // Reads the registry file itself rather than asking the API, so it shows what was really stored.
  // The bracketed texts tell a missing key from a missing value.
  std::string StoredFolder() {
    const auto registry = ReadStoredRegistry(WinMobileRegistryFile(store, device));
    const auto key = registry.keys.find("hkcu\\software\\pdbstoragepath");
    if (key == registry.keys.end()) return "<no key>";
    const auto value = key->second.find("path");
    if (value == key->second.end()) return "<no value>";
    // EXPECT is used because ASSERT cannot return from a method with a result.
    EXPECT_EQ(value->second.type, 3u);
    return value->second.data;
  }

  void StoreFolder(const std::string& folder) {
    // The existing registry is read and changed, so the other keys survive the write.
    auto registry = ReadStoredRegistry(WinMobileRegistryFile(store, device));
    registry.keys["hkcu\\software\\pdbstoragepath"]["path"] = {3, folder};
    ASSERT_TRUE(WriteStoredRegistry(WinMobileRegistryFile(store, device), registry));
  }

  bool Send(const std::string& name, const std::string& content) {
    CDeviceSendRequest request;
    request.edition = 0;
    request.workingFolder = work;
    request.databaseName = name;
    request.loadString = Loader();
    request.remoteApi = &api;
    // Counting the calls and keeping the path lets the tests see whether a send got as far as
    // generating. The references stay valid because SendForEdition is called before this method
    // returns.
    request.generate = [&](const std::string& path) {
      ++generated;
      stagingPath = path;
      return WriteFile(path, content);
    };
    return SendForEdition(request);
  }

  StoredWinMobile device;
  std::string fileSystem;
  CRemoteApi api;
  // Counts over the whole test; Send does not reset it.
  int generated = 0;
  std::string stagingPath;
};

TEST_F(WindowsMobile, FirstTickStoresTheDefaultFolderWhichTheSendUses) {
  Open();
  EXPECT_EQ(StoredFolder(), "<no key>");
  EXPECT_TRUE(api.StorageFolderTick());
  EXPECT_EQ(StoredFolder(), "\\IPSM\\My Documents");

  ASSERT_TRUE(Send("Stock", "first"));
  EXPECT_EQ(stagingPath, work + "/Stock.pdb");
  EXPECT_FALSE(fs::exists(stagingPath));
  EXPECT_EQ(ReadFile(fileSystem + "/IPSM/My Documents/Stock.pdb"), "first");
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1010)}));
  // Guards the comparison above: if the text were missing, two empty strings would match.
  EXPECT_FALSE(Text(1010).empty());
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Information);

  // Sending again with the same name replaces the device file.
  ASSERT_TRUE(Send("Stock", "second, longer"));
  EXPECT_EQ(ReadFile(fileSystem + "/IPSM/My Documents/Stock.pdb"), "second, longer");
}

TEST_F(WindowsMobile, StoredFolderWithoutLeadingBackslashIsReplacedAtTheNextTick) {
  Open();
  fs::create_directories(fileSystem + "/Storage Card/Tavrin");
  StoreFolder("\\Storage Card\\Tavrin");
  EXPECT_TRUE(api.StorageFolderTick());
  EXPECT_EQ(StoredFolder(), "\\Storage Card\\Tavrin");
  ASSERT_TRUE(Send("Parts", "p"));
  EXPECT_TRUE(fs::exists(fileSystem + "/Storage Card/Tavrin/Parts.pdb"));

  // The folder "Storage Card" exists on the device by now, so the missing backslash alone causes
  // the replacement.
  StoreFolder("Storage Card");
  EXPECT_TRUE(api.StorageFolderTick());
  EXPECT_EQ(StoredFolder(), "\\IPSM\\My Documents");
}

TEST_F(WindowsMobile, WithoutLibraryOrDeviceNothingIsGenerated) {
  // The library not loaded: the tick stops the poll.
  EXPECT_FALSE(api.StorageFolderTick());
  EXPECT_FALSE(Send("Stock", "x"));
  // The connection is checked before any work: no staging file was written that would need
  // deleting.
  EXPECT_EQ(generated, 0);
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1012)}));
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);

  // Loaded, but no device connected.
  prompt.asked.clear();
  std::string error;
  ASSERT_TRUE(RemoveStoredDevice(store, device.id, error));
  Open();
  // With the library loaded the poll goes on even without a device, unlike the first case, where
  // the tick gave false.
  EXPECT_TRUE(api.StorageFolderTick());
  EXPECT_FALSE(Send("Stock", "x"));
  EXPECT_EQ(generated, 0);
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1012)}));
}

TEST_F(WindowsMobile, CopyThatFailsReportsAndDeletesTheStagingFile) {
  Open();
  // A folder that does not exist on the device, and one that would lead
  // out of the device's file system.
  for (const std::string& folder : std::vector<std::string>{"\\No Such Folder", "\\..\\..\\..", "\\IPSM\\..\\.."}) {
    prompt.asked.clear();
    // No tick runs between storing and sending, so the send meets the folder exactly as written
    // here.
    StoreFolder(folder);
    EXPECT_FALSE(Send("Stock", "x")) << folder;
    EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1011)})) << folder;
    EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);
    EXPECT_FALSE(fs::exists(stagingPath));
  }
  // The device's root is winmobile/device1/fs. Three steps up from it is the store itself, and
  // \IPSM\..\.. ends in device1; the check between them covers the folder in the middle.
  EXPECT_FALSE(fs::exists(store + "/Stock.pdb"));
  EXPECT_FALSE(fs::exists(store + "/winmobile/Stock.pdb"));
  EXPECT_FALSE(fs::exists(store + "/winmobile/device1/Stock.pdb"));
}

TEST_F(WindowsMobile, DevicePathModelListsFoldersAndStoresTheChoice) {
  Open();
  fs::create_directories(fileSystem + "/IPSM/My Documents/Databases");
  // A plain file beside the folders, which the listing of \IPSM must leave out.
  WriteFile(fileSystem + "/IPSM/readme.txt", "not a folder");
  CDevicePathModel model(&api, Loader());
  std::string folder;
  ASSERT_EQ(model.Open(folder), CDevicePathModel::OpenResult::Ready);
  // No tick has run and the registry holds no folder yet, so the model has to supply the default
  // itself.
  EXPECT_EQ(folder, "\\IPSM\\My Documents");
  EXPECT_EQ(CDevicePathModel::ItemPath({}), "\\");
  EXPECT_EQ(CDevicePathModel::ItemPath({"My Documents", "Databases"}), "\\My Documents\\Databases");
  EXPECT_EQ(model.ListSubFolders("\\"), (std::vector<std::string>{"IPSM", "Windows"}));
  EXPECT_EQ(model.ListSubFolders("\\IPSM"), (std::vector<std::string>{"My Documents"}));
  EXPECT_TRUE(model.ListSubFolders("\\IPSM\\My Documents\\Databases").empty());
  // A path that climbs out gives an empty list, the same answer as a folder without subfolders.
  EXPECT_TRUE(model.ListSubFolders("\\IPSM\\..\\..").empty());
  EXPECT_TRUE(model.Accept("\\IPSM\\My Documents\\Databases"));
  EXPECT_EQ(StoredFolder(), "\\IPSM\\My Documents\\Databases");
  // The dialog forgot the library: a second OK is refused.
  EXPECT_FALSE(model.Accept("\\Windows"));
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1022)}));

  // No device: the folder cannot be read and the dialog closes.
  std::string error;
  ASSERT_TRUE(RemoveStoredDevice(store, device.id, error));
  prompt.asked.clear();
  // The API is still loaded and started here, so Open fails for want of a device; without an API
  // object, as in the last case, the result is NoLibrary.
  CDevicePathModel gone(&api, Loader());
  EXPECT_EQ(gone.Open(folder), CDevicePathModel::OpenResult::Failed);
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{Text(1023)}));

  CDevicePathModel none(nullptr, Loader());
  EXPECT_EQ(none.Open(folder), CDevicePathModel::OpenResult::NoLibrary);
}

}  // namespace
}  // namespace tavrin
