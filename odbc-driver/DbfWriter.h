#pragma once
// Writes a dBase table back: the original header and field layout with new
// records (and a new memo file), through temporary files renamed into place.
#include <string>
#include <string_view>

#include "odbc-driver/DbfFormat.h"
#include "odbc-driver/TableProvider.h"

namespace tavrin {

// Builds the file images from `header` (as read) and `rows` (one value per
// visible field). False with a message when a value does not fit its field.
bool BuildDbfImage(const DbfHeader& header, MemoKind memoKind, std::string_view memoTemplate, CTableSource& rows,
                   std::string& dbfOut, std::string& memoOut, std::string& error);

// Writes the table at `dbfPath` (memo file `memoPath`, may be empty) with
// `rows` to temporary files beside it; Commit renames them into place.
std::unique_ptr<CPendingWrite> PrepareDbfWrite(const std::string& dbfPath, const std::string& memoPath, CTableSource& rows,
                                               std::string& error, const DbfCodePageHints& hints = {});

}  // namespace tavrin
