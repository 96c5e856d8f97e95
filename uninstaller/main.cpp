// Uninstall_MobTavrin: removes Mobile Tavrin for the current user. It shows
// only its question and its result.
#include <QApplication>

#include "platform/Prompt.h"
#include "platform/qt/QtPrompt.h"
#include "uninstaller/Uninstaller.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tavrin::CQtPrompt prompt;
  tavrin::CPromptGuard promptGuard(prompt);
  tavrin::RunUninstaller();
  return 0;
}
