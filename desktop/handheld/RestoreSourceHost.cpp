/*
 * Holds one desktop source at a time: a database connection with its result set, or a workbook
 * with its sheet reader. sourceIsExcel_ picks the pair a call works on, while sourceOpen_ and
 * contentsFetched_ record how far opening and fetching have got. A fetch needs a successful open
 * before it.
 */
#include "desktop/handheld/RestoreSourceHost.h"

#include <sqlext.h>

#include "desktop/db/ConnectText.h"
#include "desktop/db/ErrorReports.h"

namespace tavrin {

bool CRestoreSourceHost::OpenSource(const std::string& source, const std::string& user, const std::string& password,
                                    uint8_t kind, std::string& errorText) {
  // This has to run before sourceIsExcel_ is set below, because CloseSource uses the old value to
  // choose which pair to close.
  CloseSource(nullptr);
  sourceIsExcel_ = kind >= 7;
  if (sourceIsExcel_) {
    sourceOpen_ = workbook_.Open(source, &errorText, 0) != 0;
    // The workbook's own error is added only when the report is just the general text, so a more
    // specific report stays as it is.
    if (!sourceOpen_ && errorText == kUnableToConnectText && !workbook_.LastError().empty()) {
      errorText += ": " + workbook_.LastError();
    }
  } else {
    sourceOpen_ = connection_.Connect(kOwnDataSourceName, kind, source, user, password, &errorText) != 0;
  }
  return sourceOpen_;
}

bool CRestoreSourceHost::ConnectFailedForLogin() {
  if (sourceIsExcel_) return false;
  bool needsLogin = false;
  ClassifyConnectError(SQL_HANDLE_DBC, connection_.GetConnectionHandle(), needsLogin);
  return needsLogin;
}

bool CRestoreSourceHost::FetchContents(const std::string& query, std::string* errorText) {
  if (sourceOpen_) {
    if (sourceIsExcel_) {
      contentsFetched_ = sheet_.SelectSheet(workbook_.Worksheets(), query) != 0;
    } else {
      contentsFetched_ = resultSet_.Open(connection_.GetConnectionHandle(), query) != 0;
    }
  }
  if (errorText && !contentsFetched_) {
    *errorText = sourceIsExcel_ ? std::string(kUnableToFetchContentsText) : resultSet_.ReportStatementError();
  }
  return contentsFetched_;
}

CTableReader* CRestoreSourceHost::GetActiveReader() {
  if (!sourceOpen_ || !contentsFetched_) return nullptr;
  if (sourceIsExcel_) return &sheet_;
  return &resultSet_;
}

void CRestoreSourceHost::ReleaseContents() {
  if (sourceIsExcel_) {
    sheet_.Close();
  } else {
    resultSet_.Close();
  }
  contentsFetched_ = false;
}

bool CRestoreSourceHost::CloseSource(std::string* errorText) {
  bool kept = true;
  if (sourceIsExcel_) {
    sheet_.Close();
    // A workbook may have failed to open although Excel was started, so either flag is enough to
    // call Close.
    if (workbook_.isOpen || workbook_.excelStarted) {
      kept = workbook_.Close();
      if (!kept && errorText) *errorText = workbook_.LastError();
    }
  } else {
    // The result set's statement belongs to the connection, so it is closed first.
    resultSet_.Close();
    connection_.Disconnect();
  }
  sourceOpen_ = false;
  sourceIsExcel_ = false;
  contentsFetched_ = false;
  return kept;
}

}  // namespace tavrin
