// Installer: installs Tavrin for the current user from the folder it is
// started in.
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
  tavrin::CInstallerApp app(tavrin::CurrentDirectory());
  tavrin::CInstallWizard wizard(app);
  wizard.exec();
  return 0;
}
