#include "desktop/app/TavrinApp.h"

#include <QApplication>
#include <QPalette>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <sqlext.h>

#include "desktop/app/Automation.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/app/core/Edition.h"
#include "desktop/app/core/ResourceStrings.h"
#include "desktop/db/ErrorReports.h"
#include "desktop/device/DeviceList.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace tavrin {

namespace {
CTavrinApp* theApp = nullptr;
}

CTavrinApp& TheApp() { return *theApp; }

QString ResourceText(uint16_t id) { return QString::fromStdString(TheApp().LoadResourceString(id, false)); }

void UseDialogBackground(QWidget& widget) {
  QPalette p = widget.palette();
  p.setColor(QPalette::Window, TheApp().ctlBrush);
  widget.setPalette(p);
  widget.setAutoFillBackground(true);
}

CTavrinApp::CTavrinApp() {
  theApp = this;
  uiFont = QFont(QStringLiteral("Tahoma"));
  uiFont.setPixelSize(13);
  uiFont.setWeight(QFont::Normal);
  uiFont.setStyleHint(QFont::SansSerif);
  context.loadString = [this](uint16_t id, bool unescape) { return LoadResourceString(id, unescape); };
}

CTavrinApp::~CTavrinApp() {
  CloseSource(0);
  if (theApp == this) theApp = nullptr;
}

std::string CTavrinApp::LoadResourceString(uint16_t id, bool unescape) const {
  return tavrin::LoadResourceString(context.workingFolder, id, unescape);
}

void CTavrinApp::PrepareRun(const std::string& workingFolder) {
  devices.selectedDevice = -1;
  devices.deviceApiReady = 0;
  context.currentSql.clear();
  context.sourceIsMySql = 0;
  context.sourceIsDbase = 0;
  context.hasUnsupportedColumn = 0;
  context.restoreDialogOpen = 0;
  context.workingFolder = workingFolder;
  context.edition = ReadEdition(workingFolder);
}

int CTavrinApp::InitInstance(const std::vector<std::string>& arguments) {
  // Without a screen no window can be shown.
  if (!QGuiApplication::primaryScreen()) {
    ShowError(kOleInitFailedText, kProgramCaption);
    return 1;
  }
  // The program's string database lies in its working folder; started from
  // elsewhere (a link on PATH, a menu entry), that is the program's folder.
  PrepareRun(WorkingFolderHolding("Resources.rs"));
  // Automation: a start by a client serves the object on the session bus;
  // any other start renews the bus's entry that starts the program for a
  // client.
  const bool automationStart = IsAutomationStart(arguments);
  if (!automationStart) WriteAutomationRegistration(QCoreApplication::applicationFilePath().toStdString());
  // The phone connectivity layer starts whatever the edition; it tells the
  // user when no phone is connected.
  StartDeviceLayer(devices, deviceConnection);
  {
    CTavrinDlg window;
    mainWindow = &window;
    // Declared after the window, so its proxies go before the window does.
    CAutomationServer automation(&window);
    if (automationStart) automation.Register();
    QEventLoop loop;
    QObject::connect(&window, &CTavrinDlg::closed, &loop, &QEventLoop::quit);
    // For the start-up benchmark: end as soon as the window is on the
    // screen.
    if (qEnvironmentVariableIsSet("TAVRIN_QUIT_WHEN_SHOWN"))
      QObject::connect(&window, &CTavrinDlg::firstPainted, &window, [&window] {
        QTimer::singleShot(0, &window, [&window] { window.close(); });
      });
    window.OnInitDialog();
    loop.exec();
    CloseSource(0);
    StopDeviceLayer(devices, deviceConnection);
    mainWindow = nullptr;
  }
  return 0;
}

uint32_t CTavrinApp::OpenSource(const std::string& source, const std::string& user, const std::string& password,
                                uint8_t kind, std::string& errorText, bool flag) {
  const bool cursor = QGuiApplication::instance() != nullptr;
  if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  CloseSource(kind >= 7 ? 1 : 0);
  if (sourceIsExcel) {
    // The flag opens the workbook read-only: it is then never saved.
    sourceOpen = excelApplication.Open(source, &errorText, flag ? 1 : 0) ? 1 : 0;
  } else {
    sourceOpen = odbcConnection.Connect(kOwnDataSourceName, kind, source, user, password, &errorText) ? 1 : 0;
  }
  if (cursor) QApplication::restoreOverrideCursor();
  return sourceOpen;
}

void CTavrinApp::CloseSource(uint32_t newIsExcel) {
  if (sourceIsExcel) {
    excelSheetReader.Close();
    excelApplication.Close();
  } else {
    odbcResultSet.Close();
    odbcConnection.Disconnect();
  }
  sourceOpen = 0;
  sourceIsExcel = newIsExcel;
  contentsFetched = 0;
}

uint32_t CTavrinApp::FetchContents(const std::string& query, std::string* errorText) {
  if (sourceOpen) {
    if (sourceIsExcel)
      // The query text of a workbook is the name of the sheet to read.
      contentsFetched = excelSheetReader.SelectSheet(excelApplication.Worksheets(), query) ? 1 : 0;
    else
      contentsFetched = odbcResultSet.Open(odbcConnection.GetConnectionHandle(), query) ? 1 : 0;
  }
  if (errorText && !contentsFetched)
    *errorText = sourceIsExcel ? std::string(kUnableToFetchContentsText) : odbcResultSet.ReportStatementError();
  return contentsFetched;
}

CTableReader* CTavrinApp::GetActiveReader() {
  if (!sourceOpen || !contentsFetched) return nullptr;
  if (sourceIsExcel) return &excelSheetReader;
  return &odbcResultSet;
}

std::vector<std::string> CTavrinApp::ListTables() {
  if (!sourceOpen) return {};
  if (sourceIsExcel) {
    std::vector<std::string> sheets;
    excelApplication.ListSheets(sheets);
    return sheets;
  }
  return odbcConnection.ListTables(true);
}

std::vector<std::pair<std::string, int16_t>> CTavrinApp::ListColumns(const std::string& tableName) {
  std::vector<std::pair<std::string, int16_t>> columns;
  if (!sourceOpen || sourceIsExcel) return columns;
  std::string name = tableName;
  std::vector<std::string> names;
  std::vector<int16_t> types;
  odbcConnection.ListColumns(name, names, types);
  for (size_t i = 0; i < names.size(); ++i) columns.emplace_back(names[i], i < types.size() ? types[i] : 0);
  return columns;
}

std::vector<std::string> CTavrinApp::ListDataSourceNames() const { return COdbcConnection::ListDataSourceNames(); }

bool CTavrinApp::ConnectFailedForLogin(std::string& errorText) {
  bool needsLogin = false;
  errorText = ClassifyConnectError(SQL_HANDLE_DBC, odbcConnection.GetConnectionHandle(), needsLogin);
  return needsLogin;
}

GenerationSource CTavrinApp::GenerationSourceOf() {
  GenerationSource source;
  source.hasSourceInformation = GetActiveReader() != nullptr;
  source.sourceIsExcel = sourceIsExcel != 0;
  source.sourceText = sourceIsExcel ? excelApplication.workbookPath : odbcConnection.GetConnectText();
  source.isFoxProDataSource = !sourceIsExcel && odbcConnection.GetFileType() == 0 &&
                              COdbcConnection::IsFoxProDataSource(odbcConnection.GetConnectText());
  return source;
}

}  // namespace tavrin
