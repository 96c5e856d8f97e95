#pragma once
// A desktop source of its own for a restore outside the program's window
// (tavrin-cli, tests): the connection, its result set, the workbook and its
// sheet reader, opened, fetched and closed by the same rules as the
// application object's.
#include <string>

#include "desktop/db/AppContext.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/workbook/ExcelSheetReader.h"
#include "desktop/db/workbook/ExcelWorkbook.h"
#include "desktop/handheld/RestoreSession.h"

namespace tavrin {

class CRestoreSourceHost : public IRestoreHost {
 public:
  explicit CRestoreSourceHost(CAppContext& context) : context_(context), connection_(context), resultSet_(context) {}
  ~CRestoreSourceHost() override { CloseSource(nullptr); }

  bool OpenSource(const std::string& source, const std::string& user, const std::string& password, uint8_t kind,
                  std::string& errorText) override;
  bool SourceOpen() const override { return sourceOpen_; }
  bool SourceIsExcel() const override { return sourceIsExcel_; }
  bool ConnectFailedForLogin() override;
  bool FetchContents(const std::string& query, std::string* errorText) override;
  CTableReader* GetActiveReader() override;
  void ReleaseContents() override;
  COdbcConnection& Connection() override { return connection_; }
  CExcelWorkbook* Workbook() override { return sourceIsExcel_ && workbook_.isOpen ? &workbook_ : nullptr; }

  bool CloseSource(std::string* errorText = nullptr) override;
  // Where the office plugin is looked for (see CExcelWorkbook).
  void SetPluginLocation(const std::string& location) { workbook_.SetPluginLocation(location); }

 private:
  CAppContext& context_;
  COdbcConnection connection_;
  COdbcTableReader resultSet_;
  CExcelWorkbook workbook_;
  CExcelSheetReader sheet_;
  bool sourceOpen_ = false;
  bool sourceIsExcel_ = false;
  bool contentsFetched_ = false;
};

}  // namespace tavrin
