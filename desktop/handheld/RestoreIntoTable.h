#pragma once
// Writing a backup copy back into the desktop table it was made from: every
// row of the table is replaced by the backup's rows, field i going into the
// i-th column of "Select * from" the table.
//
// The delete and every add run in one transaction: when the delete or any
// row fails, the transaction is rolled back and the table is left exactly as
// it was; the caller learns which row failed and what the driver said.
#include <cstdint>
#include <string>

namespace tavrin {

class COdbcConnection;
class CPdbTableFile;

struct RestoreOutcome {
  bool restored = false;  // every row is in and the change is committed
  int32_t rows = 0;       // rows written (when restored)
  // The driver could not bulk-add, so the rows went in through a prepared
  // INSERT.
  bool addedByInsert = false;
  std::string errorText;  // why nothing was written (when not restored)
};

// The table name as it goes into the SQL text: in the source's identifier
// quote, embedded quotes doubled (NameQuoting). Empty when the name cannot
// be quoted safely.
std::string QuotedTableName(const COdbcConnection& connection, const std::string& tableName);

// True when the connected source lists a table of exactly that name.
bool SourceListsTable(COdbcConnection& connection, const std::string& tableName);

// Replaces the rows of tableName by the rows of backup (open, with its field
// table). Refused before anything is deleted when the source does not list
// the table or its name cannot be quoted. Rows are added through the
// driver's bulk add on a scrollable cursor; a driver without it (IM001,
// HYC00) gets them through a prepared INSERT in the same transaction.
RestoreOutcome RestoreIntoTable(CPdbTableFile& backup, COdbcConnection& connection, const std::string& tableName);

}  // namespace tavrin
