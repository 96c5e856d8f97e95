/*
 * Asks the connectivity API which phones are connected and turns its answers into device records.
 * InitialiseApi comes first, and its caller must then set deviceApiReady, because the methods that
 * use the device-management handle return early while that is 0. Listing and checking share one
 * path: count the phones, fetch that many descriptions, read them, and let CDeviceDescriptions
 * give them back on leaving. Failed requests are shown in message boxes, and the caller gets 0,
 * false or an empty list. Copies of the connection write to the same state through a shared
 * pointer.
 */
#include "desktop/device/DeviceConnection.h"

#include <memory>

#include "desktop/device/ConnectivityErrors.h"
#include "desktop/device/DeviceText.h"
#include "platform/Prompt.h"

namespace tavrin {
namespace {

// The boxes after opening device management, counting phones and closing
// device management name no code.
void ShowShortBox(CONAResult code, const char* invalidHandleCaption = kDeviceCaption) {
  // Codes other than these three show no box. The caption parameter applies to the invalid handle
  // alone.
  if (code == ECONA_UNKNOWN_ERROR || code == ECONA_INVALID_POINTER) {
    ShowError("Unknown Error", kDeviceCaption);
  } else if (code == ECONA_INVALID_HANDLE) {
    ShowError("Invalid device handle", invalidHandleCaption);
  }
}

// The box of every operation whose request for the device descriptions fails.
void ShowGetDevicesBox(CONAResult code) {
  const char* text = "Unknown error";
  if (code == ECONA_NOT_INITIALIZED) text = "Connectivity API not initialized";
  else if (code == ECONA_INVALID_POINTER) text = "Invalid pointer";
  else if (code == ECONA_INVALID_PARAMETER) text = "Invalid parameter";
  else if (code == ECONA_INVALID_HANDLE) text = "Invalid device handle";
  ShowError(text, kDeviceCaption);
}

uint32_t FirstConnectionId(const CONADeviceInfo& device) {
  return device.connectionCount > 0 && device.connections != nullptr ? device.connections[0].deviceId : 0;
}

// The key by which a listed phone is compared with the chosen record.
std::string PhoneKey(const CONADeviceInfo& device) {
  // A phone without a serial number whose first connection is 7 gets the key "7"; without
  // connections it gets "0".
  const std::string serial = FromDeviceText(device.serialNumber);
  return serial.empty() ? std::to_string(FirstConnectionId(device)) : serial;
}

// The descriptions of the connected phones, released when it goes.
class CDeviceDescriptions {
 public:
  // Passes the array's capacity in filled and reads back how many descriptions the API wrote. The
  // freeFailureContext pointer is kept, not copied, so its text must outlive this object; null
  // selects the plain error box in the destructor.
  CDeviceDescriptions(CONAHandle deviceManager, uint32_t count, const char* freeFailureContext)
      : devices_(count), freeFailureContext_(freeFailureContext) {
    uint32_t filled = count;
    result_ = CONAGetDevices(deviceManager, &filled, devices_.data());
    // Shrinks to the number written, which is also the number the destructor hands back. Shrinking
    // a vector does not move its elements, so the API gets the same array again.
    if (result_ == CONA_OK) devices_.resize(filled);
    else devices_.clear();
  }
  ~CDeviceDescriptions() {
    // After a failed request there is nothing to give back.
    if (result_ != CONA_OK) return;
    const CONAResult freed = CONAFreeDeviceStructure(static_cast<uint32_t>(devices_.size()), devices_.data());
    if (freed != CONA_OK) {
      if (freeFailureContext_ != nullptr) ReportConnectivityError(freeFailureContext_, freed);
      else ShowError("Error memory free : CONAFreeDeviceStructure failed!", kDeviceCaption);
    }
  }
  // A copy would hand the same descriptions back to the API a second time.
  CDeviceDescriptions(const CDeviceDescriptions&) = delete;
  CDeviceDescriptions& operator=(const CDeviceDescriptions&) = delete;

  CONAResult Result() const { return result_; }
  const std::vector<CONADeviceInfo>& Devices() const { return devices_; }

 private:
  std::vector<CONADeviceInfo> devices_;
  const char* freeFailureContext_;
  CONAResult result_ = CONA_OK;
};

constexpr const char* kFreeDevicesContext = "CDeviceConnection::SetDeviceInfo(): CONAFreeDeviceStructure failed!";

}  // namespace

bool CDeviceConnection::InitialiseApi() {
  const CONAResult initialised = CONAInitialize(CONA_API_VERSION, u"Nokia", nullptr);
  if (initialised != CONA_OK) {
    ReportConnectivityError("CDeviceConnection::InitialiseApi(): CONAInitialize failed!", initialised);
    return false;
  }
  const CONAResult opened = CONAOpenDM(&deviceManager_);
  // A failure here or in StartListening is shown but does not change the result: true says only
  // that CONAInitialize succeeded.
  if (opened != CONA_OK) ShowShortBox(opened);
  const CONAResult listening = StartListening();
  if (listening != CONA_OK) {
    ReportConnectivityError("CDeviceConnection::CDeviceConnection(): StartListening failed", listening);
  }
  return true;
}

uint32_t CDeviceConnection::GetDeviceCount() {
  if (!ApiReady()) return 0;
  uint32_t count = 0;
  const CONAResult result = CONAGetDeviceCount(deviceManager_, &count);
  if (result != CONA_OK) {
    ShowShortBox(result);
    return 0;
  }
  return count;
}

void CDeviceConnection::SetDeviceInfo() {
  // Cleared before the checks, so every early return leaves an empty list rather than the phones
  // of an earlier call.
  state_->deviceList.clear();
  if (!ApiReady()) return;
  const uint32_t count = GetDeviceCount();
  if (count == 0) return;
  CDeviceDescriptions descriptions(deviceManager_, count, kFreeDevicesContext);
  if (descriptions.Result() != CONA_OK) {
    ShowGetDevicesBox(descriptions.Result());
    return;
  }
  for (const CONADeviceInfo& device : descriptions.Devices()) {
    DeviceRecord record;
    record.serialNumber = FromDeviceText(device.serialNumber);
    // Without a serial number the name ends in the blank: "Phone" becomes "Phone ". DeviceList.cpp
    // finds records by this exact text, so it must not be trimmed on one side alone.
    record.displayName = FromDeviceText(device.friendlyName) + " " + record.serialNumber;
    // Such a phone can be reached just by its connection, so the number is kept as text for
    // GetSelectedDeviceKey. Its root folders are not read, and record.roots stays as constructed.
    if (record.serialNumber.empty()) {
      const uint32_t connection = FirstConnectionId(device);
      record.deviceIdText = std::to_string(connection);
      GetMemoryInfo(record.memory, {}, connection);
    } else {
      GetMemoryInfo(record.memory, record.serialNumber, 0);
      GetMemoryRoots(record.roots, record.serialNumber, 0);
    }
    state_->deviceList.push_back(record);
  }
}

bool CDeviceConnection::IsDeviceConnected() {
  const DeviceRecord* selected = state_->SelectedRecord();
  // Tested before any API call, so no error box appears when no phone is chosen.
  if (selected == nullptr) return false;
  if (!ApiReady()) return false;
  const uint32_t count = GetDeviceCount();
  if (count == 0) return false;
  CDeviceDescriptions descriptions(deviceManager_, count, kFreeDevicesContext);
  if (descriptions.Result() != CONA_OK) {
    ShowGetDevicesBox(descriptions.Result());
    return false;
  }
  // The key of a phone without serial number is its connection identifier,
  // which never equals the record's (empty) serial number.
  for (const CONADeviceInfo& device : descriptions.Devices()) {
    if (PhoneKey(device) == selected->serialNumber) return true;
  }
  return false;
}

std::string CDeviceConnection::GetSelectedDeviceKey() const {
  const DeviceRecord* selected = state_->SelectedRecord();
  if (selected == nullptr) return {};
  return selected->serialNumber.empty() ? selected->deviceIdText : selected->serialNumber;
}

void CDeviceConnection::CloseDeviceManager() {
  if (!ApiReady()) return;
  const CONAResult result = CONACloseDM(deviceManager_);
  if (result != CONA_OK) ShowShortBox(result, "mobile tavrin");
  // The handle is dropped even when closing failed. Copies made earlier still hold the old value
  // and must not use it any more.
  deviceManager_ = 0;
}

void CDeviceConnection::ShutdownApi() { CONAUninitialize(0); }

}  // namespace tavrin
