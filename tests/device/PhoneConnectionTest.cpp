/*
 * Covers the device layer for phones: starting and stopping it, listing, choosing, reading
 * databases and offering memories as targets. Phones are put in the store first; StartDeviceLayer
 * then opens the connection, and RefreshDeviceList fills state.deviceList, returns the sorted box
 * entries and selects a record. DeviceChosen turns an entry's text back into a record index. The
 * connection is built on the same state, so what it answers depends on that selection.
 */
#include <gtest/gtest.h>

#include "desktop/device/DeviceConnection.h"
#include "desktop/device/DeviceList.h"
#include "desktop/device/TransferTarget.h"
#include "tests/device/DeviceTestSupport.h"

namespace tavrin {
namespace {

class PhoneConnection : public DeviceTest {
 protected:
  void TearDown() override {
    // Runs after each test, including those that never started the layer or have already stopped
    // it, so stopping has to cope with both. It comes before the base so that the prompt is still
    // in place.
    StopDeviceLayer(state, connection);
    DeviceTest::TearDown();
  }

  CDeviceState state;
  CDeviceConnection connection{state};
};

TEST_F(PhoneConnection, ListsPhonesWithTheirMemoriesAndKeys) {
  AddPhone("Nokia N95", "354000111", true, 8 << 20, 16 << 20);
  AddPhone("Nokia 6630", "", false);
  AddPhone("Nokia E61", "354000333", false, 4 << 20);
  // 1 MB used on the first phone's card.
  WriteFile(store + "/nokia/phone1/MMC/Data/big.pdb", std::string(1 << 20, 'x'));

  StartDeviceLayer(state, connection);
  EXPECT_EQ(state.deviceApiReady, 1u);
  EXPECT_TRUE(prompt.asked.empty()) << prompt.asked[0].text;
  EXPECT_EQ(connection.GetDeviceCount(), 3u);

  const auto entries = RefreshDeviceList(state, connection);
  ASSERT_EQ(state.deviceList.size(), 3u);
  // The references taken here point into deviceList, so no refresh may come between taking and
  // using them.
  const DeviceRecord& n95 = state.deviceList[0];
  EXPECT_EQ(n95.displayName, "Nokia N95 354000111");
  EXPECT_EQ(n95.deviceIdText, "");
  EXPECT_EQ(n95.roots.phoneRoot, "C:");
  EXPECT_EQ(n95.roots.cardRoot, "E:");
  EXPECT_FLOAT_EQ(n95.memory.phoneTotal, 8.0f);
  EXPECT_FLOAT_EQ(n95.memory.phoneFree, 8.0f);
  EXPECT_FLOAT_EQ(n95.memory.cardTotal, 16.0f);
  // The card's 16 MB less the 1 MB file written above.
  EXPECT_FLOAT_EQ(n95.memory.cardFree, 15.0f);

  // Without a serial number: its connection identifies it, its memory is
  // read by connection and no roots are read.
  const DeviceRecord& n6630 = state.deviceList[1];
  // The entry is the name, a space and the serial number. With no serial the space stays, and the
  // entry's text has to be matched with it.
  EXPECT_EQ(n6630.displayName, "Nokia 6630 ");
  EXPECT_EQ(n6630.serialNumber, "");
  EXPECT_EQ(n6630.deviceIdText, "2");
  EXPECT_FLOAT_EQ(n6630.memory.phoneTotal, 8.0f);
  EXPECT_EQ(n6630.roots.phoneRoot, "");

  // A phone without a card after one with a card keeps card figures of 0.
  const DeviceRecord& e61 = state.deviceList[2];
  EXPECT_EQ(e61.roots.cardRoot, "");
  EXPECT_FLOAT_EQ(e61.memory.cardTotal, 0.0f);
  EXPECT_FLOAT_EQ(e61.memory.cardFree, 0.0f);
  EXPECT_FLOAT_EQ(e61.memory.phoneTotal, 4.0f);

  // The box is sorted; its first entry picks the record.
  EXPECT_EQ(entries, (std::vector<std::string>{"Nokia 6630 ", "Nokia E61 354000333", "Nokia N95 354000111"}));
  // The first entry is the Nokia 6630, which was added second and so is record 1. Its key is the
  // connection's number, because it has no serial number.
  EXPECT_EQ(state.selectedDevice, 1);
  EXPECT_EQ(connection.GetSelectedDeviceKey(), "2");
  // ...and it never counts as connected.
  EXPECT_FALSE(connection.IsDeviceConnected());

  DeviceChosen(state, "Nokia N95 354000111");
  EXPECT_EQ(state.selectedDevice, 0);
  EXPECT_EQ(connection.GetSelectedDeviceKey(), "354000111");
  EXPECT_TRUE(connection.IsDeviceConnected());

  // The phone goes away: no longer connected.
  std::string error;
  ASSERT_TRUE(RemoveStoredDevice(store, "phone1", error));
  // The list has not been refreshed and still holds the record, so the answer comes from looking
  // at the connected phones anew.
  EXPECT_FALSE(connection.IsDeviceConnected());
  EXPECT_TRUE(prompt.asked.empty());
}

// Both phones give the same entry text, and an entry is matched by its text alone. The last match
// wins, so either row selects record 1 and record 0 cannot be chosen.
TEST_F(PhoneConnection, TwoPhonesWithTheSameNamePickTheLaterRecord) {
  AddPhone("Nokia N95", "1", false);
  AddPhone("Nokia N95", "1", true);
  StartDeviceLayer(state, connection);
  const auto entries = RefreshDeviceList(state, connection);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(state.selectedDevice, 1);
  DeviceChosen(state, entries[0]);
  EXPECT_EQ(state.selectedDevice, 1);
  DeviceChosen(state, entries[1]);
  EXPECT_EQ(state.selectedDevice, 1);
}

TEST_F(PhoneConnection, NoPhoneConnected) {
  StartDeviceLayer(state, connection);
  EXPECT_EQ(state.deviceApiReady, 1u);
  // The layer itself started; this box only reports that it found no phone.
  EXPECT_EQ(prompt.MessageTexts(), (std::vector<std::string>{"No device connected"}));
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Information);
  EXPECT_TRUE(RefreshDeviceListFromButton(state, connection).empty());
  // -1 stands for no choice. The connection accepts it: not connected, and an empty key.
  EXPECT_EQ(state.selectedDevice, -1);
  EXPECT_FALSE(connection.IsDeviceConnected());
  EXPECT_TRUE(connection.GetSelectedDeviceKey().empty());
}

TEST_F(PhoneConnection, ApiThatCannotStart) {
  AddPhone("Nokia N95", "1", true);
  // Has to be set before the layer starts, as it makes the initialisation fail even though a phone
  // is in the store.
  ASSERT_TRUE(SetConnectivityAvailable(store, false));
  StartDeviceLayer(state, connection);
  EXPECT_EQ(state.deviceApiReady, 0u);
  // Two boxes in this order: first the failed start with its error code, then the phone count of 0
  // that follows from it.
  EXPECT_EQ(prompt.MessageTexts(),
            (std::vector<std::string>{"CDeviceConnection::InitialiseApi(): CONAInitialize failed!\n\nError: 0x80100000\n"
                                      "ECONA_INIT_FAILED: DLL initialization failed",
                                      "No device connected"}));
  prompt.asked.clear();
  EXPECT_EQ(connection.GetDeviceCount(), 0u);
  EXPECT_TRUE(RefreshDeviceList(state, connection).empty());
  EXPECT_TRUE(state.deviceList.empty());
  // Forces an index while the list is empty. Both calls below must notice that no such record
  // exists instead of reading past the end.
  state.selectedDevice = 0;
  EXPECT_FALSE(connection.IsDeviceConnected());
  EXPECT_TRUE(connection.GetDeviceDatabases().empty());
  StopDeviceLayer(state, connection);
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PhoneConnection, ShortBoxesAfterDeviceManagementIsClosed) {
  AddPhone("Nokia N95", "1", true);
  StartDeviceLayer(state, connection);
  RefreshDeviceList(state, connection);
  ASSERT_EQ(state.deviceList.size(), 1u);
  {
    // A copy shares the handle, and destroying it closes nothing.
    CDeviceConnection copy = connection;
    EXPECT_EQ(copy.DeviceManager(), connection.DeviceManager());
    EXPECT_EQ(copy.GetDeviceCount(), 1u);
  }
  EXPECT_EQ(connection.GetDeviceCount(), 1u);
  // The first close succeeds without a box, so the two boxes counted below belong to the count and
  // to the second close.
  connection.CloseDeviceManager();
  EXPECT_TRUE(prompt.asked.empty());
  // The handle is gone: counting fails with the short box, and so does a
  // second close, whose box has its own caption.
  EXPECT_EQ(connection.GetDeviceCount(), 0u);
  connection.CloseDeviceManager();
  ASSERT_EQ(prompt.asked.size(), 2u);
  EXPECT_EQ(prompt.asked[0].text, "Invalid device handle");
  EXPECT_EQ(prompt.asked[0].caption, "Mobile Tavrin");
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompt.asked[1].text, "Invalid device handle");
  EXPECT_EQ(prompt.asked[1].caption, "mobile tavrin");
}

TEST_F(PhoneConnection, DatabasesFromTheDataFolders) {
  AddPhone("Nokia N95", "111", true);
  AddPhone("Nokia E61", "222", false);
  // The names try out the filter. A name counts if it ends in pdb in either case, even without a
  // dot, and is shown up to its first dot: notes.txt.pdb gives notes, Stock.PDB gives Stock, XPDB
  // stays whole. list.pdbx and readme.txt drop out.
  for (const char* name : {"notes.txt.pdb", "XPDB", "list.pdbx", "Stock.PDB", "readme.txt"}) {
    WriteFile(store + "/nokia/phone1/DEV/Data/" + name, "x");
  }
  WriteFile(store + "/nokia/phone1/MMC/Data/notes.pdb", "x");
  WriteFile(store + "/nokia/phone2/DEV/Data/parts.pdb", "x");
  // A folder with a matching name must not be listed as a database.
  std::filesystem::create_directories(store + "/nokia/phone1/DEV/Data/folder.pdb");

  StartDeviceLayer(state, connection);
  RefreshDeviceList(state, connection);
  DeviceChosen(state, "Nokia N95 111");
  // Phone memory comes before the card. Within a memory, capitals sort before small letters, so
  // notes follows XPDB, and it appears twice because both memories hold one.
  EXPECT_EQ(connection.GetDeviceDatabases(),
            (std::vector<std::string>{"Stock ( Phone Memory )", "XPDB ( Phone Memory )", "notes ( Phone Memory )",
                                      "notes ( Memory Card )"}));
  // A phone without a card: its phone memory alone.
  DeviceChosen(state, "Nokia E61 222");
  EXPECT_EQ(connection.GetDeviceDatabases(), (std::vector<std::string>{"parts ( Phone Memory )"}));
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PhoneConnection, TargetDialogLinesAndTheFreeSpaceCheck) {
  DeviceRecord record;
  record.roots = {"C:", "E:"};
  record.memory = {8.0f, 16.0f, 0.5f, 15.25f};
  CTransferTargetModel model;
  // 524,288 / 1,048,576 is 0.5 MB, so needed and free space are equal, and Accept(0) must still
  // succeed.
  model.SetDatabaseSize(524288.0);  // exactly the phone memory's free 0.5 MB
  model.Open(&record);
  EXPECT_EQ(model.Lines(), (std::vector<std::string>{
                               "Phone Memory [ C: ] Total Memory: 8.000 MB Free Memory: 0.500 MB",
                               "Memory Card [ E: ] Total Memory: 16.000 MB Free Memory: 15.250 MB"}));
  // -1 means that no line is selected; it is refused with the first of the two boxes checked
  // below.
  EXPECT_FALSE(model.Accept(-1));
  EXPECT_TRUE(model.Accept(0));
  EXPECT_EQ(model.GetTargetRoot(), "C:");
  EXPECT_TRUE(model.Accept(1));
  EXPECT_EQ(model.GetTargetRoot(), "E:");

  // One byte more than the free space is enough for a refusal.
  model.SetDatabaseSize(524289.0);
  model.Open(&record);
  EXPECT_FALSE(model.Accept(0));
  EXPECT_EQ(prompt.MessageTexts(),
            (std::vector<std::string>{"Please select where to transfer database",
                                      "You do not have sufficient space for transferring database"}));
  for (const auto& asked : prompt.asked) {
    // The target model's boxes have a caption of their own, different from the Mobile Tavrin of
    // the device boxes.
    EXPECT_EQ(asked.caption, "Mobile Tavrin Plus");
    EXPECT_EQ(asked.icon, PromptIcon::Information);
  }

  // Without a card only the phone memory is offered.
  record.roots.cardRoot.clear();
  model.Open(&record);
  ASSERT_EQ(model.Lines().size(), 1u);
  // rfind with position 0 can only match at the start, so this tests the beginning of the line.
  EXPECT_EQ(model.Lines()[0].rfind("Phone Memory [ C: ]", 0), 0u);
}

}  // namespace
}  // namespace tavrin
