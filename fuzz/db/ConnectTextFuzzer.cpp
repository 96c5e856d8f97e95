// The connection and query texts of a handheld database come from a file
// that lived on a device: every parser of them must take any bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/handheld/StoredSource.h"
#include "platform/Paths.h"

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

  // A backup's source text is accepted only in exactly the forms the program
  // writes: what is accepted rebuilds to the same text and names a full,
  // normal path.
  for (const uint16_t kind : {tavrin::kSourceKindPlain, tavrin::kSourceKindDbase}) {
    tavrin::SourceInformation source{std::string(text), "t", kind};
    tavrin::StoredSource stored;
    std::string error;
    if (!tavrin::ParseStoredSource(source, stored, error)) continue;
    if (stored.form == tavrin::StoredSource::Form::DesktopFile &&
        (tavrin::MakeFileConnectText(tavrin::kOwnDataSourceName, stored.location, stored.user) != text ||
         !tavrin::IsAbsoluteNormalPath(stored.location)))
      std::abort();
  }
  return 0;
}
