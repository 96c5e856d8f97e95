// Main window: Save As, Save Job As and Send.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <filesystem>

#include "desktop/app/RememberedFolders.h"
#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/app/WaitBox.h"
#include "desktop/app/core/Edition.h"
#include "desktop/device/qt/DeviceControls.h"
#include "desktop/db/ConnectText.h"
#include "desktop/handheld/DatabaseName.h"
#include "desktop/handheld/ExportJob.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace tavrin {
namespace {

// Save As, Save Job As and Send take the name in the box only when it is
// not empty and cannot lead out of a folder; otherwise the user is told.
bool NameCanBeUsed(const std::string& name, const std::string& noNameText) {
  if (name.empty()) {
    ShowInformation(noNameText, kProgramCaption);
    return false;
  }
  if (const std::string problem = CheckDatabaseName(name); !problem.empty()) {
    ShowError(problem, kProgramCaption);
    return false;
  }
  return true;
}

}  // namespace

bool CTavrinDlg::Generate(const std::string& path, const std::string& name) {
  CTavrinApp& app = TheApp();
  CTableReader* reader = app.GetActiveReader();
  if (!reader) return false;
  CWaitBox wait(this);
  GenerationHooks hooks;
  hooks.beginWait = [&wait] { wait.Begin(); };
  hooks.endWait = [&wait] { wait.End(); };
  hooks.progress = [&wait](int32_t written, int32_t total) { wait.Progress(written, total); };
  hooks.showMessage = [](const std::string& text) { ShowInformation(text, kProgramCaption); };
  GenerationReport report;
  const bool done = GenerateDatabase(*reader, path, name, app.context, app.GenerationSourceOf(), hooks, report);
  wait.End();
  // A failed generation is said so: the user must not believe the file
  // exists.
  if (!done)
    ShowError(report.errorText.empty() ? "The handheld database " + path + " could not be written." : report.errorText,
              kProgramCaption);
  return done;
}

void CTavrinDlg::OnSaveAs() {
  CTavrinApp& app = TheApp();
  if (!app.sourceOpen) return;
  // The storage-folder poll waits while the file is written.
  const CStorageTimerPause pause(devices_);
  if (!app.GetActiveReader()) return;
  const std::string name = nameEdit_->text().left(31).toStdString();
  if (!NameCanBeUsed(name, Res(1009, true))) return;
  // The proposed file keeps the whole name, with a '/' (which would name a
  // folder) replaced as Send does, in the folder saved into last.
  std::string fileBase = name;
  std::replace(fileBase.begin(), fileBase.end(), '/', '_');
  const std::string folder = RememberedFolder(FolderUse::Save);
  const std::string proposed = folder.empty() ? fileBase + ".pdb" : JoinPath(folder, fileBase + ".pdb");
  const std::optional<std::string> path =
      CurrentPrompt().ChooseSaveFile("Save As", {{"Tavrin database(*.pdb)", {"*.pdb"}}}, proposed);
  if (!path) return;
  std::string target = *path;
  // The default extension, as the save dialog adds it.
  const auto slash = target.rfind('/');
  if (target.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) target += ".pdb";
  if (!Generate(target, name)) return;
  RememberFolderOf(FolderUse::Save, target);
  ShowInformation("PDB \"" + name + "\" " + Res(1008, true) + " " + target + " ", kProgramCaption);
}

void CTavrinDlg::OnSaveJobAs() {
  CTavrinApp& app = TheApp();
  if (!app.sourceOpen || app.context.currentSql.empty()) {
    ShowInformation("Open a source and choose what to export before saving a job.", kProgramCaption);
    return;
  }
  if (app.sourceIsExcel) {
    ShowError("A job cannot read a workbook through the spreadsheet application: open the workbook through the "
              "Excel driver to save a job for it.",
              kProgramCaption);
    return;
  }
  const std::string name = nameEdit_->text().left(31).toStdString();
  if (!NameCanBeUsed(name, Res(1009, true))) return;
  const std::optional<std::string> chosen =
      CurrentPrompt().ChooseSaveFile("Save Job As", {{"Tavrin job(*.job)", {"*.job"}}}, name + ".job");
  if (!chosen) return;
  namespace fs = std::filesystem;
  fs::path path = fs::absolute(*chosen).lexically_normal();
  if (!path.has_extension()) path += ".job";
  // The current choice; the password is never written.
  ExportJob job;
  const bool named = app.odbcConnection.GetFileType() == kSourceNamedDataSource;
  job.source = named ? "dsn:" + app.odbcConnection.GetConnectText()
                     : fs::absolute(sourceCombo_->currentText().toStdString()).lexically_normal().string();
  if (!app.context.currentTableName.empty()) job.table = app.context.currentTableName;
  job.sql = queryEdit_->toPlainText().toStdString();
  job.name = name;
  job.edition = app.context.edition;
  job.output = (path.parent_path() / (name + ".pdb")).string();
  job.check = true;
  std::optional<std::string> device;
  if (app.context.edition == kEditionNokia) {
    if (const DeviceRecord* phone = app.devices.SelectedRecord())
      device = phone->serialNumber.empty() ? phone->deviceIdText : phone->serialNumber;
  } else if (app.context.edition == kEditionPalm) {
    if (auto* users = ControlAs<QComboBox>(kIdUserCombo); users != nullptr && users->currentIndex() >= 0)
      device = users->currentText().toStdString();
  } else if (app.context.edition != kEditionFileOnly) {
    device = "yes";
  }
  std::string error;
  if (!WriteExportJob(path.string(), job, device, error)) {
    ShowError("The job " + path.string() + " could not be written: " + error, kProgramCaption);
    return;
  }
  ShowInformation("Job \"" + name + "\" saved as " + path.string() + ". Run it with: tavrin-cli run " + path.string(),
                  kProgramCaption);
}

void CTavrinDlg::OnSend() {
  CTavrinApp& app = TheApp();
  if (!app.sourceOpen) return;
  const CStorageTimerPause pause(devices_);
  if (!app.GetActiveReader()) return;
  const std::string name = nameEdit_->text().left(30).toStdString();
  if (!NameCanBeUsed(name, Res(1009, true))) return;
  const std::string& folder = app.context.workingFolder;
  // The name becomes the staging file's name (and the device's): a '/' in
  // it must not lead out of the staging folder. The database keeps the name
  // as typed.
  std::string fileBase = name;
  std::replace(fileBase.begin(), fileBase.end(), '/', '_');
  switch (app.context.edition) {
    case kEditionBlackBerry: {
      const std::string staged = JoinPath(JoinPath(folder, "Install"), fileBase + ".pdb");
      if (Generate(staged, name)) ShowInformation(Res(1013, true), kProgramCaption);
      break;
    }
    case kEditionWindowsMobile:
    case kEditionPalm:
    case kEditionNokia:
      devices_->Send(app.context.edition, folder, fileBase,
                     [this, &name](const std::string& path) { return Generate(path, name); });
      break;
    case kEditionFileOnly:
    default:
      // The file-only edition sends nowhere.
      break;
  }
}

}  // namespace tavrin
