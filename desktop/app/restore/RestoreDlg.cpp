/*
 * Shows a backup copy beside the current rows of the desktop table it came from and writes the
 * backup back on request. Opening the dialog closes the desktop source and lists the phone's
 * databases; choosing a copy loads the backup and reopens its source through the host. The restore
 * then relies on the backup and source information which that step left in the members. The grids
 * read through readers they do not own, so they are detached before a backup is closed or a table
 * is written.
 */
#include "desktop/app/restore/RestoreDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "desktop/app/DialogUnits.h"
#include "desktop/app/LoginDlg.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/handheld/BackupCopies.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/qt/FixedSizeDialog.h"

namespace tavrin {
namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

void ShowPlain(const std::string& text) {
  CurrentPrompt().ShowMessage(text, kRestoreCaption, PromptIcon::None, PromptButtons::Ok);
}

}  // namespace

CRestoreDlg::CRestoreDlg(const RestoreDlgSetup& setup, const CDeviceConnection& device, QWidget* parent)
    : QDialog(parent), setup_(setup), device_(device) {
  setModal(true);
  setObjectName(QStringLiteral("restoreDialog"));
  const QFont font = TemplateFont(8, "MS Sans Serif");
  setFont(font);
  const CDialogUnits units(font);
  // Positions are given in dialog units and converted with the dialog's font, so the layout scales
  // with it.
  const QSize size = units.Size(456, 326);
  MakeFixedSizeDialog(*this, size);
  setWindowTitle(Q(kRestoreDlgTitle));
  QPalette background = palette();
  background.setColor(QPalette::Window, setup_.background);
  background.setColor(QPalette::Button, setup_.background);
  setPalette(background);
  setAutoFillBackground(true);

  auto* databaseLabel = new QLabel(Q("Select Device Database :"), this);
  databaseLabel->setGeometry(units.Rect(15, 39, 82, 8));
  databases_ = new QComboBox(this);
  databases_->setObjectName(QStringLiteral("deviceDatabases"));
  databases_->setGeometry(units.Rect(105, 37, 109, 12));
  auto* copyLabel = new QLabel(Q("Backup Copies :"), this);
  copyLabel->setGeometry(units.Rect(233, 39, 54, 9));
  copies_ = new QComboBox(this);
  copies_->setObjectName(QStringLiteral("backupCopies"));
  copies_->setGeometry(units.Rect(296, 37, 106, 12));
  for (QLabel* label : {databaseLabel, copyLabel}) FitToText(*label);
  for (const char* item : kBackupCopyItems) copies_->addItem(Q(item));
  // No copy is chosen at first; ShowBackup treats that as the first copy.
  copies_->setCurrentIndex(-1);
  // The combo boxes keep the system colours.
  for (QComboBox* box : {databases_, copies_}) box->setPalette(QPalette());

  currentFrame_ = new QGroupBox(Q("Current Database Content"), this);
  currentFrame_->setGeometry(units.Rect(11, 76, 210, 215));
  previousFrame_ = new QGroupBox(Q("Previous Content"), this);
  previousFrame_->setGeometry(units.Rect(239, 75, 212, 216));
  restore_ = new QPushButton(Q("&Restore"), this);
  restore_->setObjectName(QStringLiteral("restore"));
  restore_->setGeometry(units.Rect(184, 297, 84, 17));

  // The grids span fixed pixel ranges of the dialog's size.
  const int w = size.width();
  const int h = size.height();
  currentGrid_ = new CPreviewGridCtrl(this);
  currentGrid_->setObjectName(QStringLiteral("currentContent"));
  // Both corners belong to the rectangle. In a dialog of 800 by 600 pixels the left grid would
  // span x 18 to 385 and the right one 415 to 785, both from y 143 to 510.
  currentGrid_->setGeometry(QRect(QPoint(18, 143), QPoint(w / 2 - 15, h - 90)));
  previousGrid_ = new CPreviewGridCtrl(this);
  previousGrid_->setObjectName(QStringLiteral("previousContent"));
  previousGrid_->setGeometry(QRect(QPoint(w / 2 + 15, 143), QPoint(w - 15, h - 90)));
  // Frames and grids are siblings, so the grids are raised to lie above the frames they sit in.
  for (CPreviewGridCtrl* grid : {currentGrid_, previousGrid_}) {
    grid->setFrameShape(QFrame::Box);
    grid->raise();
  }

  // The user's choices; a selection made by the program itself does not
  // count as one.
  connect(databases_, &QComboBox::activated, this, [this](int) { OnDeviceDatabaseChosen(); });
  connect(copies_, &QComboBox::activated, this, [this](int) { ShowBackup(); });
  connect(restore_, &QPushButton::clicked, this, [this] { RestoreBackup(); });
  // SetLoginPrompt can replace this default, for instance to answer without a dialog.
  login_ = [this](std::string& user, std::string& password) { return LoginWithDialog(user, password); };
}

// The grids are child widgets, which Qt deletes only after this class's members are gone.
// Detaching them first keeps them from holding a reader that no longer exists.
CRestoreDlg::~CRestoreDlg() {
  currentGrid_->SetReader(nullptr);
  previousGrid_->SetReader(nullptr);
  backup_.Close();
}

// Show events can come more than once; the flag limits the set-up to the first, and skips it when
// OnInitDialog was already called directly.
void CRestoreDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!initialised_) OnInitDialog();
}

void CRestoreDlg::OnInitDialog() {
  // Set before the message boxes below, which run their own event loop.
  initialised_ = true;
  if (setup_.restoreDialogOpen) *setup_.restoreDialogOpen = 1;
  previousFrame_->show();
  copies_->show();
  currentGrid_->SetReader(nullptr);
  previousGrid_->SetReader(nullptr);
  databases_->clear();
  if (setup_.host) setup_.host->CloseSource(nullptr);
  if (setup_.clearMainWindow) setup_.clearMainWindow();
  // Read once here; ShowBackup later uses this key to build the path of the backup file.
  deviceKey_ = device_.GetSelectedDeviceKey();
  if (device_.IsDeviceConnected()) {
    for (const std::string& name : device_.GetDeviceDatabases()) databases_->addItem(QString::fromStdString(name));
  } else {
    CurrentPrompt().ShowMessage(kNoDeviceConnectedText, kRestorePlusCaption, PromptIcon::Information,
                                PromptButtons::Ok);
  }
  // Without a connected phone the list is empty too, so the box about the profile follows the one
  // about the device.
  if (databases_->count() > 0) {
    // A selection made in code does not emit activated, so OnDeviceDatabaseChosen does not run.
    // The initial 0 in selectedDatabase_ already matches this entry.
    databases_->setCurrentIndex(0);
  } else {
    ShowPlain(kNoValidProfileText);
  }
}

// Detaches both grids before closing the file the right one reads from, then forgets the source,
// so that RestoreBackup refuses until another copy is loaded.
void CRestoreDlg::UnloadBackup() {
  currentGrid_->SetReader(nullptr);
  previousGrid_->SetReader(nullptr);
  backup_.Close();
  backupLoaded_ = false;
  source_ = SourceInformation{};
}

// Drops the loaded copy, as it belongs to the previous database. The copy list keeps its
// selection, but nothing is loaded until the user picks a copy again.
void CRestoreDlg::OnDeviceDatabaseChosen() {
  UnloadBackup();
  selectedDatabase_ = databases_->currentIndex();
}

// Loads the chosen copy into the right grid, then tries to reopen its desktop source for the left
// one. The steps build on each other, and an early return keeps what was reached: if the source
// cannot be opened, the backup stays visible.
void CRestoreDlg::ShowBackup() {
  if (selectedDatabase_ < 0) {
    CurrentPrompt().ShowMessage(kSelectProfileFirstText, kRestoreCaption, PromptIcon::Information,
                                PromptButtons::Ok);
    return;
  }
  const DeviceDatabaseEntry entry = SplitDeviceDatabaseEntry(databases_->itemText(selectedDatabase_).toStdString());
  // List positions start at 0 and copy numbers at 1, so the second entry gives copy 2. With no
  // selection, the first entry is selected and copy 1 is used.
  int copy = copies_->currentIndex() + 1;
  if (copies_->currentIndex() < 0) {
    copies_->setCurrentIndex(0);
    copy = 1;
  }
  UnloadBackup();
  std::string error;
  if (!BackupFilePath(CurrentDirectory(), copy, deviceKey_, entry.location, entry.name, backupPath_, error)) {
    CurrentPrompt().ShowMessage(error, kRestoreCaption, PromptIcon::Error, PromptButtons::Ok);
    return;
  }
  // No message is shown here when the file cannot be opened. Both grids stay empty and
  // backupLoaded_ stays false.
  if (!backup_.Open(backupPath_)) return;
  backupLoaded_ = true;
  previousGrid_->SetReader(&backup_);

  const SourceBlock block = backup_.ReadSourceBlock();
  // A backup without a source block can still be viewed, but there is no desktop table to look up
  // for it.
  if (block.raw.empty()) return;
  source_ = block.information;
  if (!setup_.host) return;
  std::string refusal;
  // ReopenBackupSource asks for a login through login_ if it needs one. Only an opened source goes
  // on to fill the left grid; a refusal and a failure are reported, and having nothing to open
  // ends quietly.
  switch (ReopenBackupSource(*setup_.host, source_, login_, &refusal)) {
    case ReopenResult::Opened: break;
    case ReopenResult::Refused:
      CurrentPrompt().ShowMessage(refusal, kRestoreCaption, PromptIcon::Error, PromptButtons::Ok);
      return;
    case ReopenResult::NothingToOpen: return;
    case ReopenResult::Failed:
      ShowPlain("Database Connection " + source_.tableName + " Failed");
      return;
  }
  ShowCurrentContent();
}

// Needs a host, which ShowBackup has checked. The old reader is detached before the new fetch, and
// the grid stays empty when there is no query or the fetch fails.
void CRestoreDlg::ShowCurrentContent() {
  currentGrid_->SetReader(nullptr);
  const std::string query = CurrentContentQuery(*setup_.host, source_);
  if (!query.empty() && setup_.host->FetchContents(query, nullptr)) {
    currentGrid_->SetReader(setup_.host->GetActiveReader());
  }
}

// Checks in turn the list, the connection, the selection, the loaded backup and the target, and
// shows one message for the first that fails. Nothing is written before the user answers Yes.
void CRestoreDlg::RestoreBackup() {
  if (databases_->count() == 0) {
    ShowPlain(kNoValidDeviceDatabaseText);
    return;
  }
  if (!device_.IsDeviceConnected()) {
    CurrentPrompt().ShowMessage(kNoDeviceConnectedText, kRestorePlusCaption, PromptIcon::Information,
                                PromptButtons::Ok);
    return;
  }
  if (selectedDatabase_ < 0) {
    CurrentPrompt().ShowMessage(kSelectDatabaseToRestoreText, kRestoreCaption, PromptIcon::Information,
                                PromptButtons::Ok);
    return;
  }
  // The backup must be open and its source of a kind that can be written back; both are set by
  // ShowBackup and cleared by UnloadBackup.
  if (!backupLoaded_ || !IsRestorableKind(source_.kind)) {
    CurrentPrompt().ShowMessage(kNotValidBackupText, kRestoreCaption, PromptIcon::Information, PromptButtons::Ok);
    return;
  }
  // What the source says of itself comes before the question: a source that
  // takes no writes is not offered, and one that cannot undo a failed
  // restore is named in the question.
  const RestoreTargetCheck check = setup_.host ? CheckBeforeRestore(*setup_.host, source_) : RestoreTargetCheck{};
  if (!check.possible) {
    CurrentPrompt().ShowMessage(check.refusal, kRestoreCaption, PromptIcon::Error, PromptButtons::Ok);
    return;
  }
  // A warning adds a question mark and its text to the question, changes the icon, and after a Yes
  // also sets withoutRollback, so the restore goes ahead without an undo only once the user has
  // been told.
  const bool warned = !check.warning.empty();
  const std::string question = warned ? std::string(kRestoreQuestionText) + "?\n\nWarning: " + check.warning
                                      : std::string(kRestoreQuestionText);
  if (CurrentPrompt().ShowMessage(question, kRestoreCaption, warned ? PromptIcon::Warning : PromptIcon::Question,
                                  PromptButtons::YesNo) != PromptAnswer::Yes) {
    return;
  }
  // The grid lets go of the rows before the table is written.
  currentGrid_->SetReader(nullptr);
  RestoreOptions options;
  options.withoutRollback = warned;
  const RestoreOutcome outcome =
      setup_.host ? RestoreBackupInto(*setup_.host, backup_, source_, options) : RestoreOutcome{};
  // A single row gives "1 row was written into" and the table name; any other count, 0 included,
  // uses "rows were".
  if (outcome.restored) {
    CurrentPrompt().ShowMessage(std::string(kRestoredText) + "\n\n" + std::to_string(outcome.rows) +
                                    (outcome.rows == 1 ? " row was" : " rows were") + " written into " +
                                    source_.tableName + ".",
                                kRestoreCaption, PromptIcon::Information, PromptButtons::Ok);
  } else {
    CurrentPrompt().ShowMessage(outcome.errorText, kRestoreCaption, PromptIcon::Error, PromptButtons::Ok);
  }
  if (!setup_.host) return;
  // The table is read again after a failure as well, so the left grid shows what it holds now.
  const std::string query = CurrentContentQuery(*setup_.host, source_);
  if (!query.empty() && setup_.host->FetchContents(query, nullptr)) {
    currentGrid_->SetReader(setup_.host->GetActiveReader());
  } else {
    // If the rows cannot be fetched, both grids are emptied. The backup itself stays open and
    // loaded.
    currentGrid_->SetReader(nullptr);
    previousGrid_->SetReader(nullptr);
  }
}

// The user name and password are changed only when the dialog is accepted; false tells the caller
// that the login was cancelled.
bool CRestoreDlg::LoginWithDialog(std::string& user, std::string& password) {
  CLoginDlg login(this);
  if (login.exec() != QDialog::Accepted) return false;
  user = login.userName;
  password = login.password;
  return true;
}

// Accepting, rejecting and closing the window all pass through here in Qt, so the application's
// flag is cleared whichever way the dialog ends.
void CRestoreDlg::done(int result) {
  if (setup_.restoreDialogOpen) *setup_.restoreDialogOpen = 0;
  QDialog::done(result);
}

}  // namespace tavrin
