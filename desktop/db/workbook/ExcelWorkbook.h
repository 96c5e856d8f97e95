#pragma once
// A workbook opened in the spreadsheet application: Open starts a private,
// invisible office and opens the workbook in it, ListSheets names its
// sheets, Close closes it (saving it when it was opened writable) and ends
// the office again. The office is driven through the plugin of
// OfficePlugin.h; without the plugin or an office, Open tells the user that
// an office application must be installed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/db/workbook/ExcelSheets.h"
#include "desktop/db/workbook/OfficePlugin.h"
#include "desktop/db/workbook/WorkbookLock.h"

namespace tavrin {

// Shown (error icon, no owner window) when no office can be started.
inline constexpr const char* kNoOfficeApplicationText = "Please Install Office Application.";
// Shown instead (with the office's reason after it) when the office was
// found and started but ended or never answered while starting.
inline constexpr const char* kOfficeCrashedText = "The office application crashed while it was starting.";
inline constexpr const char* kOfficeSilentText = "The office application did not answer while it was starting.";
inline constexpr const char* kNoOfficeApplicationCaption = "Mobile Tavrin Plus";
// Put into the caller's error text when the office runs but the workbook
// cannot be opened.
inline constexpr const char* kUnableToConnectText = "Unable To Connect";
// What the application reports when a sheet cannot be selected.
inline constexpr const char* kUnableToFetchContentsText = "Unable to Fetch Contents";

class CExcelWorkbook {
 public:
  CExcelWorkbook() = default;
  virtual ~CExcelWorkbook();
  CExcelWorkbook(const CExcelWorkbook&) = delete;
  CExcelWorkbook& operator=(const CExcelWorkbook&) = delete;

  // 1 when the workbook is open. No office: the message box above and 0
  // (the crash or no-answer box when the office started but did not come
  // up). Opened for writing, the workbook's office lock is taken first: when
  // another office holds it, errorText (when given) and LastError() say who,
  // no office is started, and 0.
  // The office runs but the workbook cannot be opened: kUnableToConnectText
  // in errorText (when given) and 0; the office then stays started until
  // Close. readOnly != 0 opens it read-only (and Close does not save).
  int Open(const std::string& path, std::string* errorText, int32_t readOnly);
  // Closes the workbook - saved first when it was opened writable and has
  // changed - and ends the office Open started. False when saving or closing
  // failed (LastError() says why); the workbook is closed in any case.
  bool Close();
  // The sheet names in sheet order; returns their number (0 when closed).
  int32_t ListSheets(std::vector<std::string>& names);
  // The sheet collection, handed to a sheet reader; null while closed.
  std::shared_ptr<CExcelSheets> Worksheets() const { return worksheets; }

  // Where the plugin is looked for (a file or a folder); empty: beside the
  // running program, then the current directory, then the loader path.
  void SetPluginLocation(const std::string& location) { pluginLocation_ = location; }
  // How long Open waits for a starting office to answer.
  void SetStartTimeout(int32_t milliseconds) { startTimeoutMs_ = milliseconds; }
  // The office process, for watching it (0 when none runs).
  int32_t OfficeProcessId() const;
  // The reason behind the last failure, for logs and the command line.
  const std::string& LastError() const { return lastError_; }

  TavrinOfficeSession* application = nullptr;  // the office Open started
  TavrinOfficeDocument* workbook = nullptr;     // the opened workbook
  std::shared_ptr<CExcelSheets> worksheets;     // its sheets
  uint32_t isOpen = 0;
  uint32_t excelStarted = 0;
  int32_t sheetCount = 0;
  std::string workbookPath;  // the path given to Open (the source's connection text)
  int32_t readOnly = 0;

 private:
  bool CloseDocument(bool save);

  COfficePlugin plugin_;
  CWorkbookLock lock_;
  std::string pluginLocation_;
  int32_t startTimeoutMs_ = 30000;
  std::string lastError_;
};

}  // namespace tavrin
