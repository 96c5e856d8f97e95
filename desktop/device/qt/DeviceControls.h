#pragma once
// The device half of the main window: the "Select Device" box and its
// Refresh button, the Palm user box, the device-folder button, the
// storage-folder poll (timer 5003) and the Send of the device editions. The
// main window creates the controls and hands them over; this object wires
// them and does the work, so the window only calls it at a few places.
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "desktop/device/DeviceConnection.h"
#include "desktop/device/DeviceSend.h"
#include "desktop/device/RemoteApi.h"

class QComboBox;
class QPushButton;
class QWidget;

namespace tavrin {

class CDeviceControls : public QObject {
  Q_OBJECT

 public:
  using StringLoader = std::function<std::string(uint16_t id, bool unescape)>;

  // state and connection are the application's; window owns the dialogs.
  CDeviceControls(CDeviceState& state, CDeviceConnection& connection, StringLoader loadString, QWidget* window);
  ~CDeviceControls() override;

  // Connects the controls (any may be null): the device box (1059), Refresh
  // (1061), the Palm user box (1033) and the device-folder button (1015).
  void Attach(QComboBox* deviceCombo, QPushButton* refresh, QComboBox* userCombo, QPushButton* deviceFolder);
  // What Refresh shows while the list is rebuilt (the "Please wait..." box).
  std::function<void()> beginWait;
  std::function<void()> endWait;

  // When the window opens: the device list refresh (no wait box).
  void RefreshDeviceList();
  // The device part of the edition set-up: edition 0 loads the remote API
  // from the working folder and starts the poll; edition 1 fills the user box
  // with the Palm users and selects the first; editions 2 and 4 create their
  // staging folder ("temp", "Install") when it is missing.
  void SetUpEdition(uint8_t edition, const std::string& workingFolder);
  // When the window goes: the remote API is shut down and freed.
  void TearDown();

  // Send and Save As stop the poll while they run and start it again after.
  void PauseStorageTimer() { timer5003_.stop(); }
  void ResumeStorageTimer() { timer5003_.start(1000); }

  // The Send of editions 0, 1 and 2 for database name (not empty, at most 30
  // characters); generate writes the database to the path it is given.
  bool Send(uint8_t edition, const std::string& workingFolder, const std::string& name,
            const std::function<bool(const std::string& path)>& generate);

  // Commands, public so that tests run them as a click would.
  void OnRefresh();
  void OnDeviceChosen(int index);
  void OnDeviceFolder();
  void OnStorageTimer();

  QTimer& StorageTimer() { return timer5003_; }
  CRemoteApi& RemoteApi() { return remoteApi_; }
  // How the target and device-folder dialogs run; tests may replace them.
  TransferTargetChooser chooseTarget;
  std::function<void(CRemoteApi* remoteApi)> runDevicePathDialog;

 private:
  void FillDeviceCombo(const std::vector<std::string>& entries);

  CDeviceState& state_;
  CDeviceConnection& connection_;
  StringLoader loadString_;
  QWidget* window_;
  QComboBox* deviceCombo_ = nullptr;
  QComboBox* userCombo_ = nullptr;
  CRemoteApi remoteApi_;
  QTimer timer5003_;
};

// Stops the storage-folder poll for a scope (Send, Save As) and starts it
// again with 1000 ms at its end.
class CStorageTimerPause {
 public:
  explicit CStorageTimerPause(CDeviceControls* controls) : controls_(controls) {
    if (controls_ != nullptr) controls_->PauseStorageTimer();
  }
  ~CStorageTimerPause() {
    if (controls_ != nullptr) controls_->ResumeStorageTimer();
  }
  CStorageTimerPause(const CStorageTimerPause&) = delete;
  CStorageTimerPause& operator=(const CStorageTimerPause&) = delete;

 private:
  CDeviceControls* controls_;
};

}  // namespace tavrin
