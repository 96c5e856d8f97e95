#pragma once
// The application object's desktop source as the restore sees it.
#include "desktop/handheld/RestoreSession.h"

namespace tavrin {

class CTavrinApp;

class CAppRestoreHost : public IRestoreHost {
 public:
  explicit CAppRestoreHost(CTavrinApp& app) : app_(app) {}

  bool OpenSource(const std::string& source, const std::string& user, const std::string& password, uint8_t kind,
                  std::string& errorText) override;
  bool CloseSource(std::string* errorText) override;
  bool SourceOpen() const override;
  bool SourceIsExcel() const override;
  bool ConnectFailedForLogin() override;
  bool FetchContents(const std::string& query, std::string* errorText) override;
  CTableReader* GetActiveReader() override;
  void ReleaseContents() override;
  COdbcConnection& Connection() override;
  // The application's workbook while a workbook source is open.
  CExcelWorkbook* Workbook() override;

 private:
  CTavrinApp& app_;
};

}  // namespace tavrin
