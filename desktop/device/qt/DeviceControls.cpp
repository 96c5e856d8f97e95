/*
 * Connects the main window's device controls to the device list, the remote API, the Palm aide and
 * the send routine. Attach comes before the calls that fill the boxes, since a box not yet handed
 * over is skipped. SetUpEdition then loads what the edition needs, and for edition 0 starts a poll
 * that re-arms itself after each tick. The remote API object is shared by the poll, the folder
 * dialog and Send, so the poll is halted while the dialog is open.
 */
#include "desktop/device/qt/DeviceControls.h"

#include <QComboBox>
#include <QPushButton>

#include "desktop/device/DeviceList.h"
#include "desktop/device/PalmInstall.h"
#include "desktop/device/qt/DevicePathDlg.h"
#include "desktop/device/qt/TransferTargetDlg.h"

namespace tavrin {

CDeviceControls::CDeviceControls(CDeviceState& state, CDeviceConnection& connection, StringLoader loadString,
                                 QWidget* window)
    : QObject(window), state_(state), connection_(connection), loadString_(std::move(loadString)), window_(window) {
  // Single shot: each tick has to ask for the next one, so a slow device call cannot make ticks
  // pile up.
  timer5003_.setSingleShot(true);
  timer5003_.setInterval(1000);
  connect(&timer5003_, &QTimer::timeout, this, &CDeviceControls::OnStorageTimer);
  chooseTarget = MakeTransferTargetChooser(window);
  runDevicePathDialog = [this](CRemoteApi* remoteApi) {
    CDevicePathDlg dialog(remoteApi, loadString_, window_);
    dialog.exec();
  };
}

CDeviceControls::~CDeviceControls() { TearDown(); }

void CDeviceControls::Attach(QComboBox* deviceCombo, QPushButton* refresh, QComboBox* userCombo,
                             QPushButton* deviceFolder) {
  deviceCombo_ = deviceCombo;
  userCombo_ = userCombo;
  if (deviceCombo_ != nullptr) {
    // activated reports only choices made by the user, so the clear and setCurrentIndex in
    // FillDeviceCombo do not end up in OnDeviceChosen.
    connect(deviceCombo_, &QComboBox::activated, this, &CDeviceControls::OnDeviceChosen);
  }
  if (refresh != nullptr) connect(refresh, &QPushButton::clicked, this, &CDeviceControls::OnRefresh);
  if (deviceFolder != nullptr) connect(deviceFolder, &QPushButton::clicked, this, &CDeviceControls::OnDeviceFolder);
}

void CDeviceControls::FillDeviceCombo(const std::vector<std::string>& entries) {
  if (deviceCombo_ == nullptr) return;
  deviceCombo_->clear();
  for (const auto& entry : entries) deviceCombo_->addItem(QString::fromStdString(entry));
  if (!entries.empty()) deviceCombo_->setCurrentIndex(0);
}

// The qualification is needed: inside the class the plain name would find this method instead of
// the free function.
void CDeviceControls::RefreshDeviceList() { FillDeviceCombo(tavrin::RefreshDeviceList(state_, connection_)); }

void CDeviceControls::OnRefresh() {
  if (beginWait) beginWait();
  FillDeviceCombo(RefreshDeviceListFromButton(state_, connection_));
  if (endWait) endWait();
}

void CDeviceControls::OnDeviceChosen(int index) {
  if (deviceCombo_ == nullptr || index < 0) return;
  DeviceChosen(state_, deviceCombo_->itemText(index).toStdString());
}

void CDeviceControls::SetUpEdition(uint8_t edition, const std::string& workingFolder) {
  PrepareEditionFolders(edition, workingFolder);
  if (edition == 0) {
    remoteApi_.Load(workingFolder);
    remoteApi_.RapiInit();
    timer5003_.start(1000);
  } else if (edition == 1 && userCombo_ != nullptr) {
    CPalmInstallAide aide(workingFolder);
    for (const auto& user : aide.ListPalmUsers()) userCombo_->addItem(QString::fromStdString(user));
    // Sorting comes before the selection, so that index 0 is the first name in alphabetical order
    // and not the first one the aide delivered.
    userCombo_->model()->sort(0);
    userCombo_->setCurrentIndex(userCombo_->count() > 0 ? 0 : -1);
  }
}

// Also run by the destructor. RapiUninit looks its function up in the library and therefore has to
// come before Free; the check covers editions that never loaded it.
void CDeviceControls::TearDown() {
  timer5003_.stop();
  if (remoteApi_.IsLoaded()) {
    remoteApi_.RapiUninit();
    remoteApi_.Free();
  }
}

void CDeviceControls::OnStorageTimer() {
  timer5003_.stop();
  // False means that no library is loaded, and the poll ends here until something starts the timer
  // again.
  if (remoteApi_.StorageFolderTick()) timer5003_.start(1000);
}

void CDeviceControls::OnDeviceFolder() {
  // The dialog runs its own event loop, in which the timer would still fire and could rewrite the
  // stored folder while the user is choosing one.
  timer5003_.stop();
  if (runDevicePathDialog) runDevicePathDialog(&remoteApi_);
  // Started for every edition; without a library the next tick simply ends the poll.
  timer5003_.start(1000);
}

bool CDeviceControls::Send(uint8_t edition, const std::string& workingFolder, const std::string& name,
                           const std::function<bool(const std::string& path)>& generate) {
  CDeviceSendRequest request;
  request.edition = edition;
  request.workingFolder = workingFolder;
  request.databaseName = name;
  request.loadString = loadString_;
  request.generate = generate;
  request.remoteApi = &remoteApi_;
  // With no user box, or nothing selected in it, the request keeps its initial palmUser.
  if (userCombo_ != nullptr && userCombo_->currentIndex() >= 0) {
    request.palmUser = userCombo_->currentText().toStdString();
  }
  request.devices = &state_;
  request.connection = connection_;
  request.chooseTarget = chooseTarget;
  return SendForEdition(request);
}

}  // namespace tavrin
