// Main window: Save As and Send.
#include <QLineEdit>
#include <algorithm>

#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/app/WaitBox.h"
#include "desktop/app/core/Edition.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace tavrin {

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
  if (!app.GetActiveReader()) return;
  const std::string name = nameEdit_->text().left(31).toStdString();
  if (name.empty()) {
    ShowInformation(Res(1009, true), kProgramCaption);
    return;
  }
  const std::optional<std::string> path =
      CurrentPrompt().ChooseSaveFile("Save As", {{"Tavrin database(*.pdb)", {"*.pdb"}}}, name + ".pdb");
  if (!path) return;
  std::string target = *path;
  // The default extension, as the save dialog adds it.
  const auto slash = target.rfind('/');
  if (target.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) target += ".pdb";
  if (Generate(target, name))
    ShowInformation("PDB \"" + name + "\" " + Res(1008, true) + " " + target + " ", kProgramCaption);
}

void CTavrinDlg::OnSend() {
  CTavrinApp& app = TheApp();
  if (!app.sourceOpen) return;
  if (!app.GetActiveReader()) return;
  const std::string name = nameEdit_->text().left(30).toStdString();
  if (name.empty()) {
    ShowInformation(Res(1009, true), kProgramCaption);
    return;
  }
  const std::string& folder = app.context.workingFolder;
  switch (app.context.edition) {
    case kEditionBlackBerry: {
      // The name becomes a file name in the staging folder: a '/' in it must
      // not lead out of that folder.
      std::string fileName = name + ".pdb";
      std::replace(fileName.begin(), fileName.end(), '/', '_');
      const std::string staged = JoinPath(JoinPath(folder, "Install"), fileName);
      if (Generate(staged, name)) ShowInformation(Res(1013, true), kProgramCaption);
      break;
    }
    case kEditionFileOnly:
    default:
      // The file-only edition sends nowhere; the device editions' transfers
      // are not part of this program build.
      break;
  }
}

}  // namespace tavrin
