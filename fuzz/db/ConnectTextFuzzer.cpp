// The connection and query texts of a handheld database come from a file
// that lived on a device: every parser of them must take any bytes.
#include <cstdint>
#include <string_view>

#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tavrin::IsSelectAllFromOneTable(text, false);
  tavrin::IsSelectAllFromOneTable(text, true);
  tavrin::GetTableNameAfterFrom(text);
  tavrin::HasFilterClause(text);
  tavrin::IsOwnExcelDataSource(text);
  tavrin::IsWorkbookPathConnect(text);
  tavrin::UsesOwnDataSource(text);
  tavrin::GetFileTypeFromExtension(tavrin::GetConnectExtension(text));
  tavrin::GetConnectDatabasePath(text);
  tavrin::GetConnectUser(text);
  tavrin::GetConnectPassword(text);
  tavrin::GetFolderOfPath(text);
  return 0;
}
