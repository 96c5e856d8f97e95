/*
 * Lets the restore work on the application's own desktop source by passing each request to the
 * CTavrinApp it refers to. It keeps no state of its own, so the answers follow the application's
 * current source, and that object must outlive this one. Numeric results and flags of the
 * application become bool here.
 */
#include "desktop/app/restore/AppRestoreHost.h"

#include "desktop/app/TavrinApp.h"

namespace tavrin {

bool CAppRestoreHost::OpenSource(const std::string& source, const std::string& user, const std::string& password,
                                 uint8_t kind, std::string& errorText) {
  // The last argument is the workbook's read-only flag: the restore writes.
  if (app_.OpenSource(source, user, password, kind, errorText, false) != 0) return true;
  // A workbook the office cannot open: the office's reason goes with it.
  const std::string& reason = app_.excelApplication.LastError();
  if (errorText == kUnableToConnectText && !reason.empty()) errorText += ": " + reason;
  return false;
}

// Reports success in every case and leaves the error text untouched.
bool CAppRestoreHost::CloseSource(std::string* /*errorText*/) {
  app_.CloseSource(0);
  return true;
}

bool CAppRestoreHost::SourceOpen() const { return app_.sourceOpen != 0; }

bool CAppRestoreHost::SourceIsExcel() const { return app_.sourceIsExcel != 0; }

// The report text is dropped; only the yes or no goes back.
bool CAppRestoreHost::ConnectFailedForLogin() {
  std::string report;
  return app_.ConnectFailedForLogin(report);
}

bool CAppRestoreHost::FetchContents(const std::string& query, std::string* errorText) {
  return app_.FetchContents(query, errorText) != 0;
}

CTableReader* CAppRestoreHost::GetActiveReader() { return app_.GetActiveReader(); }

// Closes just the reader that belongs to the kind of source and clears the fetched flag. The
// source itself is not closed here.
void CAppRestoreHost::ReleaseContents() {
  if (app_.sourceIsExcel) {
    app_.excelSheetReader.Close();
  } else {
    app_.odbcResultSet.Close();
  }
  app_.contentsFetched = 0;
}

CExcelWorkbook* CAppRestoreHost::Workbook() {
  return app_.sourceOpen && app_.sourceIsExcel ? &app_.excelApplication : nullptr;
}

COdbcConnection& CAppRestoreHost::Connection() { return app_.odbcConnection; }

}  // namespace tavrin
