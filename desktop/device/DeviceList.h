#pragma once
// The device parts of start-up, the main window's device box and exit.
#include <string>
#include <vector>

#include "desktop/device/DeviceConnection.h"

namespace tavrin {

// Start-up: initialises the connectivity API (deviceApiReady = 1 when it
// started) and shows "No device connected" when no phone is connected.
void StartDeviceLayer(CDeviceState& state, CDeviceConnection& connection);
// Exit: closes device management and shuts the API down.
void StopDeviceLayer(CDeviceState& state, CDeviceConnection& connection);

// The texts of the device box: the display names, sorted as the box sorts
// them (ignoring case, then by byte value).
std::vector<std::string> DeviceBoxEntries(const std::vector<DeviceRecord>& deviceList);
// The index of the last record whose display name is the text, -1 for none.
int32_t LastRecordNamed(const std::vector<DeviceRecord>& deviceList, const std::string& displayName);

// The device list refresh: rebuilds the list and returns the box's entries;
// when there are any, the first is the box's selection and selectedDevice
// its record (an empty list leaves selectedDevice as it was).
std::vector<std::string> RefreshDeviceList(CDeviceState& state, CDeviceConnection connection);
// The Refresh button: no phone chosen, then the refresh.
std::vector<std::string> RefreshDeviceListFromButton(CDeviceState& state, CDeviceConnection connection);
// An entry of the device box was chosen.
void DeviceChosen(CDeviceState& state, const std::string& entryText);

}  // namespace tavrin
