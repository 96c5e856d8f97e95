#pragma once
// The program's link to phones through the connectivity API: starts the
// API, keeps the device-management handle, builds the device list, tells
// whether the chosen phone is still connected, and looks into a phone's
// memories and its databases.
//
// It reads and writes the application's device fields (CDeviceState).
// Callers work on a copy of the application's connection: a copy shares the
// handle, and destroying a copy closes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/device/DeviceRecord.h"
#include "standins/conapi/ConnApi.h"

namespace tavrin {

class CDeviceConnection : public CCONADeviceNotify {
 public:
  explicit CDeviceConnection(CDeviceState& state) : state_(&state) {}
  CDeviceConnection(const CDeviceConnection&) = default;
  CDeviceConnection& operator=(const CDeviceConnection&) = default;

  // Initialises the API, opens device management and starts listening.
  // True when the API was initialised; the caller stores it as
  // deviceApiReady.
  bool InitialiseApi();
  // Number of connected phones; 0 when the API is not ready or the call fails.
  uint32_t GetDeviceCount();
  // Rebuilds the device list.
  void SetDeviceInfo();
  // True when the phone of the chosen record is among the connected phones.
  bool IsDeviceConnected();
  // The serial number of the chosen record, its device id text when the
  // serial is empty, an empty text when no phone is chosen. The key is the
  // phone's own text: a caller that makes a path part of it must check it.
  std::string GetSelectedDeviceKey() const;
  void CloseDeviceManager();
  // Shuts the API down (once, at exit).
  static void ShutdownApi();

  // The four memory figures of a phone, by serial number or, when that is
  // empty, by connection identifier. Left at 0 when the phone cannot be read.
  void GetMemoryInfo(DeviceMemoryFigures& figures, const std::string& serialNumber, uint32_t connectionId);
  // The root folder names of the phone memory and the memory card.
  void GetMemoryRoots(DeviceMemoryRoots& roots, const std::string& serialNumber, uint32_t connectionId);
  // The databases in the "Data" folders of the chosen phone, each as its
  // name up to the first "." and " ( Phone Memory )" or " ( Memory Card )".
  // At most kMaxDatabases names of at most kMaxDatabaseName bytes.
  std::vector<std::string> GetDeviceDatabases();

  static constexpr size_t kMaxDatabases = 256;
  static constexpr size_t kMaxDatabaseName = 255;

  CONAHandle DeviceManager() const { return deviceManager_; }

 private:
  bool ApiReady() const { return state_->deviceApiReady != 0; }

  CDeviceState* state_;
  CONAHandle deviceManager_ = 0;
};

}  // namespace tavrin
