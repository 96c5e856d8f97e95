// The desktop program: the application object runs the main window.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "desktop/app/TavrinApp.h"
#include "platform/qt/QtPrompt.h"

#ifndef TAVRIN_VERSION
// Used only when the build does not define a version.
#define TAVRIN_VERSION "0"
#endif

namespace {

constexpr const char* kHelp =
    "usage: Tavrin [--automation] [--help] [--version] [QT-OPTIONS]\n"
    "\n"
    "Carries desktop data to handheld databases: an Access, Excel, dBase/FoxPro, text or\n"
    "comma-separated file or a named ODBC data source is previewed, saved as a handheld table\n"
    "database or sent to the handheld of the edition; backup copies are written back.\n"
    "The working folder is the current folder: the edition library, the string databases and the\n"
    "device software are found there.\n"
    "\n"
    "options:\n"
    "      --automation  start for a client that drives the program through automation\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "Qt's own options (-platform NAME, -display DISPLAY, ...) are taken too.\n";

}  // namespace

// The first of the help and version options on the command line wins, wherever it stands, and ends
// the program with 0. The --automation option is not examined here but reaches InitInstance with
// the other arguments.
int main(int argc, char** argv) {
  // Answered before a window system is needed.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Tavrin %s\n", TAVRIN_VERSION);
      return 0;
    }
  }
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Tavrin"));
  // Locals are destroyed in reverse order: the application object goes first, then the guard, the
  // prompt it refers to, and QApplication last.
  tavrin::CQtPrompt prompt;
  tavrin::CPromptGuard guard(prompt);
  // Built after QApplication, which takes the Qt options it recognises out of argc and argv, so
  // these do not reach InitInstance.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  tavrin::CTavrinApp app;
  return app.InitInstance(arguments);
}
