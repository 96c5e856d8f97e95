#pragma once
// The application object: the shared state of a run and the objects that
// talk to the desktop source. There is exactly one; every dialog reaches it
// through TheApp().
#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "desktop/device/DeviceConnection.h"
#include "desktop/handheld/GenerateDatabase.h"

class QWidget;

namespace tavrin {

class CTableReader;
class CTavrinDlg;

// Shown when the windowing system cannot be initialised (the text is part of
// the program, not of the string table).
inline constexpr const char* kOleInitFailedText =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
inline constexpr const char* kProgramCaption = "Mobile Tavrin";
// What opening a workbook through the spreadsheet application reports when
// no such application can be started (the workbook shows it).
inline constexpr const char* kNoOfficeText = kNoOfficeApplicationText;
inline constexpr const char* kNoOfficeCaption = kNoOfficeApplicationCaption;

class CTavrinApp {
 public:
  CTavrinApp();
  ~CTavrinApp();
  CTavrinApp(const CTavrinApp&) = delete;
  CTavrinApp& operator=(const CTavrinApp&) = delete;

  // Start-up, the main window until it closes, tear-down. Needs a
  // QApplication. Returns the program's exit code.
  int InitInstance(const std::vector<std::string>& arguments = {});
  // The start-up steps before the main window (working folder, edition, ...).
  void PrepareRun(const std::string& workingFolder);

  std::string LoadResourceString(uint16_t id, bool unescape) const;

  // Closes the current source, then opens source (a file path, a folder or a
  // data source name) as the given kind. Nonzero when open; errorText
  // receives the report otherwise.
  uint32_t OpenSource(const std::string& source, const std::string& user, const std::string& password,
                      uint8_t kind, std::string& errorText, bool flag);
  void CloseSource(uint32_t newIsExcel);
  // Runs the query; nonzero when the reader holds its rows. errorText (when
  // given) receives the statement report otherwise.
  uint32_t FetchContents(const std::string& query, std::string* errorText);
  // The reader of the current preview; none unless a source is open and
  // the last fetch succeeded.
  CTableReader* GetActiveReader();
  std::vector<std::string> ListTables();
  // What the driver said beside the last table list, for an empty list.
  std::string TableListNotice() const { return sourceIsExcel ? std::string() : odbcConnection.GetCatalogNotice(); }
  // Columns of a table (quotes allowed around its name) with their SQL
  // type codes.
  std::vector<std::pair<std::string, int16_t>> ListColumns(const std::string& tableName);
  std::vector<std::string> ListDataSourceNames() const;
  // After a failed open: replaces errorText with the classified report and
  // tells whether a user name and password may help.
  bool ConnectFailedForLogin(std::string& errorText);
  // Where the current rows come from, for a generated database.
  GenerationSource GenerationSourceOf();

  // Shared state read by the data layers.
  CAppContext context;
  // The phones (deviceList, selectedDevice, deviceApiReady) and the
  // connection that fills them. Device operations work on a copy.
  CDeviceState devices;
  CDeviceConnection deviceConnection{devices};
  CDeviceConnection GetDeviceConnection() const { return deviceConnection; }
  uint32_t IsDeviceApiReady() const { return devices.deviceApiReady; }
  uint32_t sourceIsExcel = 0;
  uint32_t sourceOpen = 0;
  uint32_t contentsFetched = 0;

  // Background of dialogs, static controls and buttons, and the font of the
  // main window's bands and of the help tips.
  QColor ctlBrush{213, 228, 250};
  QFont uiFont;

  COdbcConnection odbcConnection{context};
  COdbcTableReader odbcResultSet{context};
  // A workbook read through the spreadsheet application (kind 8) and the
  // reader of its selected sheet.
  CExcelWorkbook excelApplication;
  CExcelSheetReader excelSheetReader;

  CTavrinDlg* mainWindow = nullptr;
};

// The running application object.
CTavrinApp& TheApp();

// A text of the string table as the dialogs show it (not unescaped).
QString ResourceText(uint16_t id);
// Fills a dialog or window area with the program's background (ctlBrush).
void UseDialogBackground(QWidget& widget);

}  // namespace tavrin
