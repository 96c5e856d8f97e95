/*
 * Sets up the surroundings for the program's GUI tests and takes them down again. The fixture
 * ensures the one application object exists, fills an empty working folder with the string table
 * and an edition library, prepares the run and then makes the main window. Further helpers write
 * files, register ODBC data sources and run SQL on them. Waiting and answering dialogs both rest
 * on the Qt event loop: one pumps it, the other needs some loop, such as a modal dialog's own, to
 * fire its timer.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <QDir>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/device/DeviceList.h"
#include "platform/Paths.h"

namespace tavrin::test {

namespace fs = std::filesystem;

std::string StageDir() {
  const char* stage = std::getenv("TAVRIN_STAGE_DIR");
  return stage ? stage : "";
}

std::string FixturesDir() {
  const char* fixtures = std::getenv("TAVRIN_FIXTURES");
  return fixtures ? fixtures : "";
}

QApplication& EnsureApplication() {
  // QApplication keeps referring to argc and argv for its whole life, so these are static, as is
  // the pointer that keeps later calls from making a second object.
  static QApplication* application = [] {
    // The real-input tests run on a private X display and keep it.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
      static int argc = 1;
      static char name[] = "tavrin-test";
      static char* argv[] = {name, nullptr};
      return new QApplication(argc, argv);
    }
    const std::string config = fs::absolute("screen.json").string();
    WriteFile(config,
              R"({"screens":[{"name":"test","x":0,"y":0,"width":1600,"height":900,"logicalDpi":96,)"
              R"("logicalBaseDpi":96,"dpr":1}]})");
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config));
    static int argc = 1;
    static char name[] = "tavrin-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *application;
}

// Deletes anything already under that name, so two fixtures with the same folder name must not be
// alive together.
std::string MakeFolder(const std::string& name) {
  const fs::path path = fs::absolute(name);
  fs::remove_all(path);
  fs::create_directories(path);
  return path.string();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

void AddUserDataSource(const std::string& name, const std::vector<std::string>& keyValues) {
  const char* ini = std::getenv("ODBCINI");
  ASSERT_NE(ini, nullptr);
  // The file outlives a run: drop an earlier section of that name first.
  std::string kept;
  {
    // The enclosing block closes this reader before the same file is truncated for writing.
    std::ifstream in(ini);
    std::string line;
    bool skipping = false;
    while (std::getline(in, line)) {
      // For the name "Shop", the line "[Shop]" starts the skipping and the next line opening with
      // '[' , say "[Other]", ends it. The comparison is exact, so "[shop]" is kept.
      if (!line.empty() && line[0] == '[') skipping = line == "[" + name + "]";
      if (!skipping) kept += line + "\n";
    }
  }
  std::ofstream out(ini, std::ios::trunc);
  out << kept << "[" << name << "]\n";
  for (const std::string& line : keyValues) out << line << "\n";
  out << "\n";
}

bool ExecuteOnDataSource(const std::string& dataSource, const std::vector<std::string>& statements,
                         const std::string& user, const std::string& password) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The driver manager wants the ODBC version declared before a connection handle is allocated.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  bool ok = SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)dataSource.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                                     (SQLCHAR*)password.c_str(), SQL_NTS));
  EXPECT_TRUE(ok) << "cannot connect to " << dataSource;
  for (size_t i = 0; ok && i < statements.size(); ++i) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    const SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)statements[i].c_str(), SQL_NTS);
    // An UPDATE or DELETE that touches no row gives SQL_NO_DATA under ODBC 3, which is no failure
    // here.
    ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    EXPECT_TRUE(ok) << statements[i];
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return ok;
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

CAppFixture::CAppFixture(int edition, const std::string& folderName,
                         const std::function<void(CAppFixture&)>& beforeWindow) {
  EnsureApplication();
  workingFolder = MakeFolder(folderName);
  // Creating the link, like the copy after it, fails if the target exists, hence the emptied
  // folder.
  fs::create_symlink(fs::path(StageDir()) / "Resources.rs", fs::path(workingFolder) / "Resources.rs");
  fs::copy_file(fs::path(TAVRIN_EDITIONS_DIR) / std::to_string(edition) / "TavrinDLL.so",
                fs::path(workingFolder) / "TavrinDLL.so");
  guard = std::make_unique<CPromptGuard>(prompt);
  app.PrepareRun(workingFolder);
  if (beforeWindow) beforeWindow(*this);
  window = std::make_unique<CTavrinDlg>();
  app.mainWindow = window.get();
  window->OnInitDialog();
  QCoreApplication::processEvents();
}

// The source is closed while the window still exists, and the window goes before the device layer
// stops.
CAppFixture::~CAppFixture() {
  app.CloseSource(0);
  window.reset();
  if (app.devices.deviceApiReady) StopDeviceLayer(app.devices, app.deviceConnection);
  QCoreApplication::processEvents();
}

CModalAnswerer::CModalAnswerer(std::vector<Handler> handlers) : handlers_(std::move(handlers)) {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, &CModalAnswerer::Poll);
  timer_.start();
}

CModalAnswerer::~CModalAnswerer() { timer_.stop(); }

// A dialog that stays open after its handler is not answered twice, because last_ remembers it.
// Being a QPointer, last_ turns null when the dialog is destroyed, so a new dialog at the same
// address still counts as new. Once the handlers run out, dialogs are left open.
void CModalAnswerer::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  auto* dialog = qobject_cast<QDialog*>(modal);
  if (!dialog || dialog == last_ || answered_ >= handlers_.size()) return;
  last_ = dialog;
  Handler handler = handlers_[answered_++];
  handler(*dialog);
}

}  // namespace tavrin::test
