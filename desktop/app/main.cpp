// The desktop program: the application object runs the main window.
#include <QApplication>

#include "desktop/app/TavrinApp.h"
#include "platform/qt/QtPrompt.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Tavrin"));
  tavrin::CQtPrompt prompt;
  tavrin::CPromptGuard guard(prompt);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  tavrin::CTavrinApp app;
  return app.InitInstance(arguments);
}
