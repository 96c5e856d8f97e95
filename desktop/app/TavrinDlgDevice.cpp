// Main window: the device controls (device box, Refresh, Palm user box,
// device-folder button, timer 5003) and the "Please wait..." box of Refresh.
#include <QComboBox>
#include <QPushButton>
#include <memory>

#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/app/WaitBox.h"
#include "desktop/device/qt/DeviceControls.h"

namespace tavrin {

void CTavrinDlg::CreateDeviceControls() {
  CTavrinApp& app = TheApp();
  devices_ = new CDeviceControls(
      app.devices, app.deviceConnection,
      [](uint16_t id, bool unescape) { return TheApp().LoadResourceString(id, unescape); }, this);
  // Refresh and the device choice also refill the source list in the
  // handheld-to-desktop direction, so the window runs Refresh itself and
  // follows the device box after the device controls have seen the choice.
  devices_->Attach(deviceCombo_, nullptr, userCombo_, ControlAs<QPushButton>(kIdDeviceFolder));
  connect(ControlAs<QPushButton>(kIdRefresh), &QPushButton::clicked, this, &CTavrinDlg::OnRefreshDevices);
  connect(deviceCombo_, &QComboBox::activated, this, &CTavrinDlg::OnDeviceChosenForDirection);
  // Refresh shows the text-only wait box while the list is rebuilt.
  auto wait = std::make_shared<std::unique_ptr<CWaitBox>>();
  devices_->beginWait = [this, wait] {
    *wait = std::make_unique<CWaitBox>(this, false);
    (*wait)->Begin();
  };
  devices_->endWait = [wait] { wait->reset(); };
}

}  // namespace tavrin
