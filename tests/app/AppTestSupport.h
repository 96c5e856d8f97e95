#pragma once
// What the program's GUI tests share: one QApplication on the offscreen
// platform with a 1600 x 900 screen, an application object over a working
// folder of its own (the staged string table and the chosen edition
// library), a scripted prompt, waiting for deferred work, and answering the
// real modal dialogs as a user would.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "platform/Prompt.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin::test {

// Creates the QApplication once (offscreen, 1600 x 900).
QApplication& EnsureApplication();

// A fresh folder below the test's working directory.
std::string MakeFolder(const std::string& name);
void WriteFile(const std::string& path, const std::string& content);

// Appends a user data source to the test's own odbc.ini ($ODBCINI).
void AddUserDataSource(const std::string& name, const std::vector<std::string>& keyValues);
// Runs statements on a data source through the driver manager; false (and
// a test failure) when one fails.
bool ExecuteOnDataSource(const std::string& dataSource, const std::vector<std::string>& statements,
                         const std::string& user = {}, const std::string& password = {});

// Processes events until pred holds or timeoutMs passes.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 3000);

// An application object over its own working folder with the edition
// library of the given edition, the main window set up, and a scripted
// prompt installed. beforeWindow runs once the run is prepared and before
// the window is made (to put stand-ins into the working folder or start the
// device layer, as start-up does).
class CAppFixture {
 public:
  explicit CAppFixture(int edition = 3, const std::string& folderName = "work",
                       const std::function<void(CAppFixture&)>& beforeWindow = {});
  ~CAppFixture();

  CTavrinApp app;
  CScriptedPrompt prompt;
  std::unique_ptr<CPromptGuard> guard;
  std::unique_ptr<CTavrinDlg> window;
  std::string workingFolder;

  template <typename T>
  T* Control(int id) {
    return window->ControlAs<T>(id);
  }
};

// Answers modal dialogs as they open: every 10 ms it looks for the active
// modal widget and, when it is a new one, hands it to the next handler.
class CModalAnswerer : public QObject {
 public:
  using Handler = std::function<void(QDialog&)>;
  explicit CModalAnswerer(std::vector<Handler> handlers);
  ~CModalAnswerer() override;
  size_t Answered() const { return answered_; }

 private:
  void Poll();
  std::vector<Handler> handlers_;
  size_t answered_ = 0;
  QTimer timer_;
  QPointer<QWidget> last_;
};

// Where the staged program and its string table are.
std::string StageDir();
std::string FixturesDir();

}  // namespace tavrin::test
