#include "odbc-driver/TableProvider.h"

#include <sys/stat.h>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/FolderProvider.h"
#if defined(TAVRIN_ODBC_FILE_KINDS)
#include "odbc-driver/formats/FileTableProviders.h"
#endif

namespace tavrin {

std::unique_ptr<CPendingWrite> CTableProvider::PrepareWrite(const TableEntry& table, CTableSource&, std::string& error) {
  error = "the table '" + table.name + "' is read-only: " + KindName() + " tables cannot be changed";
  return nullptr;
}

bool CTableProvider::DescribeTable(const TableEntry& table, std::vector<SourceColumn>& columns, std::string& error) {
  std::unique_ptr<CTableSource> source = OpenTable(table, error);
  if (!source) return false;
  columns = source->GetColumns();
  return true;
}

const TableEntry* CTableProvider::Find(std::string_view name) const {
  std::string wanted = AsciiLower(name);
  for (const auto& t : GetTables())
    if (AsciiLower(t.name) == wanted) return &t;
  return nullptr;
}

std::unique_ptr<CTableProvider> OpenTableProvider(std::string_view driverName, const std::string& dbq, std::string& error) {
  std::string d = AsciiLower(driverName);
  // A name that says nothing of the kind ("Tavrin Desktop Files", or the
  // library's path): the kind follows from DBQ, a .mdb or .xls file or else a
  // folder of dBase and text files.
  const bool nameSaysKind = d.find("dbase") != std::string::npos || d.find("foxpro") != std::string::npos ||
                            d.find("text") != std::string::npos || d.find("access") != std::string::npos ||
                            d.find("excel") != std::string::npos;
  if (!nameSaysKind) {
    struct stat info {};
    const bool file = ::stat(dbq.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    d = file && dbq.size() >= 4 ? AsciiLower(dbq.substr(dbq.size() - 4)) : std::string();
  }
  bool dbase = d.find("dbase") != std::string::npos || d.find("foxpro") != std::string::npos || d.find(".dbf") != std::string::npos;
  bool text = d.find("text") != std::string::npos || d.find(".csv") != std::string::npos;
  if (!dbase && !text) {
    bool access = d.find("access") != std::string::npos || d.find(".mdb") != std::string::npos;
    bool excel = d.find("excel") != std::string::npos || d.find(".xls") != std::string::npos;
    // A pipe or a device would block the reader or never end.
    struct stat info {};
    if ((access || excel) && ::stat(dbq.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      error = "'" + dbq + "' is not a regular file";
      return nullptr;
    }
#if defined(TAVRIN_ODBC_FILE_KINDS)
    if (access) return OpenMdbTableProvider(dbq, error);
    if (excel) return OpenXlsTableProvider(dbq, error);
#endif
    if (access || excel) {
      error = "the driver '" + std::string(driverName) + "' cannot open this kind of file";
      return nullptr;
    }
    dbase = text = true;  // an unknown name: offer every table of the folder
  }
  return CFolderProvider::Open(dbq, dbase, text, error);
}

}  // namespace tavrin
