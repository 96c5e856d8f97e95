#pragma once
// The driver's table providers for the one-file kinds: an Excel workbook
// (its sheets as system tables "Sheet1$", its workbook names of cell blocks
// as tables) and an Access database (its user tables). Both are read-only.
// Built into the driver together with tavrin_xls_reader and tavrin_mdb_reader.
#include <memory>
#include <string>

#include "odbc-driver/TableProvider.h"

namespace tavrin {

// nullptr with a message when the file cannot be opened or read.
std::unique_ptr<CTableProvider> OpenXlsTableProvider(const std::string& path, std::string& error);
std::unique_ptr<CTableProvider> OpenMdbTableProvider(const std::string& path, std::string& error);

}  // namespace tavrin
