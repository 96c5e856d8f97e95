#pragma once
// The Restore dialog: the user picks a database of the connected phone and
// one of its backup copies; the backup is shown beside the current content
// of the desktop table it was made from, and Restore writes it back.
//
// The dialog reaches the desktop source through IRestoreHost (the
// application object's source in the program) and the phone through a copy
// of the device connection; everything it asks goes through the prompt.
#include <QDialog>
#include <functional>
#include <string>

#include "desktop/device/DeviceConnection.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreSession.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tavrin {

class CPreviewGridCtrl;

inline constexpr const char* kRestoreDlgTitle = "Restore Desktop Database";
inline constexpr const char* kRestoreCaption = "Mobile Tavrin";
// The caption of two of the dialog's "No device connected" boxes.
inline constexpr const char* kRestorePlusCaption = "Tavrin Plus";
inline constexpr const char* kNoDeviceConnectedText = "No device connected";
inline constexpr const char* kNoValidProfileText = "No Valid Profile for restore";
inline constexpr const char* kSelectProfileFirstText = "Please select profile name first";
inline constexpr const char* kNoValidDeviceDatabaseText = "No Valid Device database for restore";
inline constexpr const char* kSelectDatabaseToRestoreText = "Please Select the database to restore";
inline constexpr const char* kRestoreQuestionText = "Restore Backup into original Database";
inline constexpr const char* kRestoredText = "Backup restored successfully";

struct RestoreDlgSetup {
  IRestoreHost* host = nullptr;
  // The application's flag that is 1 while the dialog is open (may be null).
  uint32_t* restoreDialogOpen = nullptr;
  // Empties the main window when the dialog opens (its source is closed):
  // preview detached, table and field lists emptied, source selection,
  // query and name cleared. May be empty.
  std::function<void()> clearMainWindow;
  // Background of the dialog and its static controls and buttons.
  QColor background{213, 228, 250};
};

class CRestoreDlg : public QDialog {
  Q_OBJECT
 public:
  CRestoreDlg(const RestoreDlgSetup& setup, const CDeviceConnection& device, QWidget* parent = nullptr);
  ~CRestoreDlg() override;

  // Opening: closes the desktop source, lists the phone's databases and
  // selects the first. Called when the dialog is shown (exec), or directly.
  void OnInitDialog();
  // Selection change of the device database list (1050).
  void OnDeviceDatabaseChosen();
  // Selection change of the copy list (1052): loads the copy and reopens
  // its desktop source.
  void ShowBackup();
  // Click on Restore (1057).
  void RestoreBackup();

  // How a login is asked when the reopened source wants one (the login
  // dialog by default).
  void SetLoginPrompt(LoginPrompt prompt) { login_ = std::move(prompt); }

  QComboBox* DeviceDatabaseList() const { return databases_; }
  QComboBox* CopyList() const { return copies_; }
  CPreviewGridCtrl* CurrentGrid() const { return currentGrid_; }
  CPreviewGridCtrl* PreviousGrid() const { return previousGrid_; }
  QPushButton* RestoreButton() const { return restore_; }
  bool BackupLoaded() const { return backupLoaded_; }
  const SourceInformation& LoadedSource() const { return source_; }
  // The path the last ShowBackup looked for.
  const std::string& BackupPath() const { return backupPath_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UnloadBackup();
  void ShowCurrentContent();
  bool LoginWithDialog(std::string& user, std::string& password);

  RestoreDlgSetup setup_;
  CDeviceConnection device_;
  LoginPrompt login_;
  bool initialised_ = false;

  std::string deviceKey_;
  QComboBox* databases_ = nullptr;  // 1050
  QComboBox* copies_ = nullptr;     // 1052
  QGroupBox* currentFrame_ = nullptr;   // 1055
  QGroupBox* previousFrame_ = nullptr;  // 1056
  QPushButton* restore_ = nullptr;      // 1057
  CPreviewGridCtrl* currentGrid_ = nullptr;   // 4001
  CPreviewGridCtrl* previousGrid_ = nullptr;  // 4002

  CPdbTableFile backup_;
  bool backupLoaded_ = false;
  std::string backupPath_;
  int32_t selectedDatabase_ = 0;
  SourceInformation source_;
};

}  // namespace tavrin
