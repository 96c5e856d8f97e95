/*
 * Switches the main window's controls between the two directions, fetches the phone's databases
 * for the source list and starts the Restore dialog. The functions keep no state and work on the
 * controls, lists and device connection the caller hands in. Both functions that need the phone
 * check the connection first and show the same message when there is none.
 */
#include "desktop/app/restore/HandheldMode.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include "platform/Prompt.h"

namespace tavrin {

// Any value other than kHandheldToDesktop counts as desktop to handheld. Null controls are
// skipped.
void ApplyDirection(const DirectionControls& controls, uint32_t direction) {
  const bool toHandheld = direction != kHandheldToDesktop;
  auto show = [](QWidget* widget, bool visible) {
    if (widget) widget->setVisible(visible);
  };
  show(controls.browse, toHandheld);
  show(controls.send, toHandheld);
  // This button is only ever shown here, never hidden, so going back to the other direction leaves
  // it as it is.
  if (!toHandheld) show(controls.saveAs, true);
  for (QWidget* widget : {controls.filter, controls.order, controls.preview}) {
    if (widget) widget->setEnabled(toHandheld);
  }
  if (controls.sourceCaption) {
    controls.sourceCaption->setText(QString::fromUtf8(toHandheld ? kSourceCaptionDesktop : kSourceCaptionHandheld));
  }
  if (controls.nameCaption) {
    controls.nameCaption->setText(QString::fromUtf8(toHandheld ? kNameCaptionDesktop : kNameCaptionHandheld));
  }
}

std::optional<std::vector<std::string>> HandheldToDesktopDatabases(CDeviceConnection device) {
  if (!device.IsDeviceConnected()) {
    CurrentPrompt().ShowMessage(kNoDeviceConnectedText, kRestoreCaption, PromptIcon::Information, PromptButtons::Ok);
    return std::nullopt;
  }
  return device.GetDeviceDatabases();
}

void FillSourceListWithDatabases(QComboBox* sourceList, const std::vector<std::string>& databases, bool selectFirst) {
  if (!sourceList) return;
  // Keeps the list's change signals from reaching the window while the entries are replaced.
  const QSignalBlocker quiet(sourceList);
  sourceList->clear();
  for (const std::string& name : databases) sourceList->addItem(QString::fromStdString(name));
  // The source list is a sorted list in either direction.
  sourceList->model()->sort(0);
  // Set after sorting, so index 0 is the first name in sorted order, not the first one the phone
  // reported.
  sourceList->setCurrentIndex(selectFirst && !databases.empty() ? 0 : -1);
}

// The dialog lives on the stack and exec returns once it is closed; its result is not used.
void RunRestoreCommand(const RestoreDlgSetup& setup, const CDeviceConnection& device) {
  CDeviceConnection probe = device;
  if (!probe.IsDeviceConnected()) {
    CurrentPrompt().ShowMessage(kNoDeviceConnectedText, kRestoreCaption, PromptIcon::Information, PromptButtons::Ok);
    return;
  }
  CRestoreDlg dialog(setup, device, nullptr);
  dialog.exec();
}

}  // namespace tavrin
