// Installer: installs Tavrin for the current user from the folder that holds
// it (its string databases and the files it copies lie beside it), wherever
// it is started from.
#include <QApplication>

#include "installer/InstallWizard.h"
#include "installer/InstallerApp.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/qt/QtPrompt.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tavrin::CQtPrompt prompt;
  tavrin::CPromptGuard promptGuard(prompt);
  tavrin::CInstallerApp app(tavrin::ProgramFolder());
  tavrin::CInstallWizard wizard(app);
  wizard.exec();
  return 0;
}
