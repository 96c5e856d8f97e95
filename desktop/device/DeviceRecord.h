#pragma once
// One connected phone as the device list holds it, copied by value for each
// use.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

struct DeviceMemoryFigures {
  // Megabytes; 0 when not read.
  float phoneTotal = 0;
  float cardTotal = 0;
  float phoneFree = 0;
  float cardFree = 0;
};

struct DeviceMemoryRoots {
  // Root folder names of the phone memory and the memory card ("C:", "E:"),
  // at most 3 characters each; empty when absent.
  std::string phoneRoot;
  std::string cardRoot;
};

struct DeviceRecord {
  std::string displayName;   // friendly name, one blank, serial number
  std::string serialNumber;  // may be empty
  std::string deviceIdText;  // decimal connection identifier when the serial is empty
  DeviceMemoryFigures memory;
  DeviceMemoryRoots roots;
};

// The application's device fields: the list of connected phones, the index
// of the chosen one (-1 none) and whether the connectivity API started.
struct CDeviceState {
  std::vector<DeviceRecord> deviceList;
  int32_t selectedDevice = -1;
  uint32_t deviceApiReady = 0;

  // The chosen record, or null.
  const DeviceRecord* SelectedRecord() const {
    if (selectedDevice < 0 || static_cast<size_t>(selectedDevice) >= deviceList.size()) return nullptr;
    return &deviceList[static_cast<size_t>(selectedDevice)];
  }
};

}  // namespace tavrin
