/*
 * Starts and stops the phone link and keeps the box of phone names in step with the chosen record.
 * A refresh rebuilds the list through the connection, sorts the names and selects the record of
 * the first one. Box and list are ordered differently, so the name and not the position leads back
 * to a record. The connection must have been built on the same state that is passed in.
 */
#include "desktop/device/DeviceList.h"

#include <algorithm>
#include <cctype>

#include "desktop/device/DeviceText.h"
#include "platform/Prompt.h"

namespace tavrin {
namespace {

bool BoxOrder(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [&](char x, char y) { return lower(x) < lower(y); });
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                    [&](char x, char y) { return lower(x) < lower(y); });
  // Names equal but for case fall back to byte order, so "Phone" comes before "phone".
  return less || (!greater && a < b);
}

}  // namespace

void StartDeviceLayer(CDeviceState& state, CDeviceConnection& connection) {
  // Must be set before the count, which is 0 while the flag is 0.
  if (connection.InitialiseApi()) state.deviceApiReady = 1;
  if (connection.GetDeviceCount() == 0) ShowInformation("No device connected", kDeviceCaption);
}

void StopDeviceLayer(CDeviceState& state, CDeviceConnection& connection) {
  // Comes before the flag is cleared, since CloseDeviceManager does nothing once it is 0.
  connection.CloseDeviceManager();
  CDeviceConnection::ShutdownApi();
  state.deviceApiReady = 0;
}

std::vector<std::string> DeviceBoxEntries(const std::vector<DeviceRecord>& deviceList) {
  std::vector<std::string> entries;
  for (const auto& record : deviceList) entries.push_back(record.displayName);
  std::stable_sort(entries.begin(), entries.end(), BoxOrder);
  return entries;
}

int32_t LastRecordNamed(const std::vector<DeviceRecord>& deviceList, const std::string& displayName) {
  int32_t found = -1;
  for (size_t i = 0; i < deviceList.size(); ++i) {
    // Runs on after a match, so a name at positions 0 and 2 gives 2.
    if (deviceList[i].displayName == displayName) found = static_cast<int32_t>(i);
  }
  return found;
}

std::vector<std::string> RefreshDeviceList(CDeviceState& state, CDeviceConnection connection) {
  connection.SetDeviceInfo();
  auto entries = DeviceBoxEntries(state.deviceList);
  if (!entries.empty()) state.selectedDevice = LastRecordNamed(state.deviceList, entries.front());
  return entries;
}

std::vector<std::string> RefreshDeviceListFromButton(CDeviceState& state, CDeviceConnection connection) {
  // RefreshDeviceList leaves the choice alone when the list is empty; this reset makes that case
  // end with no phone chosen.
  state.selectedDevice = -1;
  return RefreshDeviceList(state, connection);
}

void DeviceChosen(CDeviceState& state, const std::string& entryText) {
  state.selectedDevice = LastRecordNamed(state.deviceList, entryText);
}

}  // namespace tavrin
