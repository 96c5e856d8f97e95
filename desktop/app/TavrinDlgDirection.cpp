// Main window: the two directions (desktop to handheld, handheld to
// desktop) with their radios and the direction row of the top group, the
// direction's part of the device list, and the File popup with Restore.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <memory>

#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/app/WaitBox.h"
#include "desktop/app/core/Edition.h"
#include "desktop/device/qt/DeviceControls.h"

namespace tavrin {

namespace {
// The direction row lies under the name row, level with Save As (y 113 to
// 136), above the section bands (y 150).
constexpr int kDirectionRowMiddle = 124;
// Space between the row and the bottom of the top group's frame.
constexpr int kFrameMargin = 6;
}  // namespace

QMenu* CTavrinDlg::BuildFileMenu() {
  const uint8_t edition = TheApp().context.edition;
  auto* file = new QMenu(QStringLiteral("&File"), this);
  if (edition == kEditionWindowsMobile) {
    QAction* saveAs = file->addAction(QString::fromStdString(Res(106)));
    connect(saveAs, &QAction::triggered, this, &CTavrinDlg::OnSaveAs);
  }
  QAction* saveJob = file->addAction(QString::fromUtf8(kSaveJobMenuText));
  saveJob->setObjectName(QStringLiteral("saveJobCommand"));
  connect(saveJob, &QAction::triggered, this, &CTavrinDlg::OnSaveJobAs);
  if (edition == kEditionFileOnly) return file;  // nothing to restore into there
  QAction* restore = file->addAction(QString::fromUtf8(kRestoreMenuText));
  restore->setObjectName(QStringLiteral("restoreCommand"));
  connect(restore, &QAction::triggered, this, &CTavrinDlg::OnRestore);
  return file;
}

void CTavrinDlg::LayoutDirectionRow(int X0, int X1, int L60, int L59) {
  // The caption ends where the captions' column ends, next to the radios,
  // so that it stays clear of the Palm user box and the device-folder
  // button, which keep their template places left of the group; the two
  // radios share the combo boxes' column.
  auto* caption = ControlAs<QLabel>(kIdSyncCaption);
  QWidget* toHandheld = Control(kIdToHandheld);
  QWidget* toDesktop = Control(kIdToDesktop);
  const int height = std::max({caption->sizeHint().height(), toHandheld->sizeHint().height(),
                               toDesktop->sizeHint().height()});
  const int top = kDirectionRowMiddle - height / 2;
  const int captionRight = X0 + L60 + 20;
  const int captionWidth = std::min(L60 + 20, caption->sizeHint().width());
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  caption->setGeometry(captionRight - captionWidth, top, captionWidth, height);
  const int left = X1 - 20;
  const int half = (L59 + 20) / 2;
  toHandheld->setGeometry(left, top, half - 5, height);
  toDesktop->setGeometry(left + half + 5, top, L59 + 20 - half - 5, height);
  // The handheld-to-desktop direction needs a device: the file-only
  // edition has none, so it offers no direction at all.
  const bool offered = TheApp().context.edition != kEditionFileOnly;
  for (QWidget* widget : {static_cast<QWidget*>(caption), toHandheld, toDesktop}) widget->setVisible(offered);
  // The frame of the top group reaches down far enough to hold the row
  // (its template height does not with every font).
  QWidget* frame = Control(kIdFrame);
  const int frameBottom = std::max(frame->y() + frame->height(), top + height + kFrameMargin);
  frame->resize(frame->width(), frameBottom - frame->y());
}

DirectionControls CTavrinDlg::ControlsOfDirection() const {
  DirectionControls controls;
  controls.browse = browse_;
  controls.saveAs = saveAs_;
  // The file-only edition has no Send: no direction shows it.
  controls.send = TheApp().context.edition == kEditionFileOnly ? nullptr : send_;
  controls.filter = Control(kIdFilter);
  controls.order = Control(kIdOrder);
  controls.preview = Control(kIdPreview);
  controls.sourceCaption = ControlAs<QLabel>(kIdSourceCaption);
  controls.nameCaption = ControlAs<QLabel>(kIdNameCaption);
  return controls;
}

void CTavrinDlg::ClearForRestore() {
  DetachGrid();
  FillTableList(true);
  sourceCombo_->setCurrentIndex(-1);
  sourceCombo_->setEditText({});
  queryEdit_->clear();
  nameEdit_->clear();
}

void CTavrinDlg::ResetSource() {
  TheApp().CloseSource(0);
  ClearForRestore();
}

void CTavrinDlg::FillSourceListWithDataSources() {
  const QSignalBlocker quiet(sourceCombo_);
  sourceCombo_->clear();
  for (const std::string& name : TheApp().ListDataSourceNames()) sourceCombo_->addItem(QString::fromStdString(name));
  sourceCombo_->model()->sort(0);
  sourceCombo_->setCurrentIndex(-1);
}

void CTavrinDlg::OnToHandheld() {
  ControlAs<QRadioButton>(kIdToHandheld)->setChecked(true);
  direction_ = kDesktopToHandheld;
  TheApp().context.syncDirection = kDesktopToHandheld;
  FillSourceListWithDataSources();
  ResetSource();
  ApplyDirection(ControlsOfDirection(), kDesktopToHandheld);
}

void CTavrinDlg::OnToDesktop() {
  CTavrinApp& app = TheApp();
  const std::vector<QWidget*> locked = {browse_, saveAs_, send_, Control(kIdToHandheld), Control(kIdToDesktop)};
  std::vector<bool> wasEnabled;
  for (QWidget* widget : locked) {
    wasEnabled.push_back(widget->isEnabled());
    widget->setEnabled(false);
  }
  auto wait = std::make_unique<CWaitBox>(this, false);
  wait->Begin();
  const std::optional<std::vector<std::string>> databases = HandheldToDesktopDatabases(app.GetDeviceConnection());
  wait.reset();
  for (size_t i = 0; i < locked.size(); ++i) locked[i]->setEnabled(wasEnabled[i]);
  if (databases) {
    FillSourceListWithDatabases(sourceCombo_, *databases, true);
    app.context.syncDirection = kHandheldToDesktop;
    ControlAs<QRadioButton>(kIdToDesktop)->setChecked(true);
    direction_ = kHandheldToDesktop;
    ApplyDirection(ControlsOfDirection(), kHandheldToDesktop);
    ResetSource();
    return;
  }
  if (direction_ == kHandheldToDesktop) {
    // Asked again from the handheld-to-desktop direction with the device
    // gone, the window goes back to the desktop direction whole, not only
    // its radio; nothing of the user's is open in that direction.
    direction_ = kDesktopToHandheld;
    FillSourceListWithDataSources();
    ResetSource();
    ApplyDirection(ControlsOfDirection(), kDesktopToHandheld);
  }
  // Otherwise the switch did not happen: the window stays exactly as it
  // was (source, tables, fields, query, preview), only the radio goes back.
  ControlAs<QRadioButton>(kIdToHandheld)->setChecked(true);
  app.context.syncDirection = kDesktopToHandheld;
  browse_->setFocus();
}

void CTavrinDlg::OnRestore() {
  CTavrinApp& app = TheApp();
  RestoreDlgSetup setup;
  setup.host = &restoreHost_;
  setup.restoreDialogOpen = &app.context.restoreDialogOpen;
  setup.background = app.ctlBrush;
  setup.clearMainWindow = [this] { ClearForRestore(); };
  RunRestoreCommand(setup, app.GetDeviceConnection());
}

void CTavrinDlg::OnRefreshDevices() {
  // In the handheld-to-desktop direction the source list holds the chosen
  // phone's databases: it is emptied while the phones are listed anew and
  // then filled with those of the phone chosen now.
  if (direction_ == kHandheldToDesktop) sourceCombo_->clear();
  devices_->OnRefresh();
  if (direction_ == kHandheldToDesktop)
    FillSourceListWithDatabases(sourceCombo_, TheApp().GetDeviceConnection().GetDeviceDatabases(), false);
}

void CTavrinDlg::OnDeviceChosenForDirection() {
  if (direction_ == kHandheldToDesktop)
    FillSourceListWithDatabases(sourceCombo_, TheApp().GetDeviceConnection().GetDeviceDatabases(), false);
}

}  // namespace tavrin
