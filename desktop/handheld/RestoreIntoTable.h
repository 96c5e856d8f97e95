#pragma once
// Writing a backup copy back into the desktop table it was made from: every
// row of the table is replaced by the backup's rows, field i going into the
// i-th column of "Select * from" the table.
//
// Nothing is lost on failure. Before anything is deleted the table's rows
// are read and kept; the delete and every add run in one transaction where
// the source has them. When a row fails, the change is rolled back and the
// table read again: only when it holds exactly the kept rows does the
// outcome say it is as it was. When it does not (a source whose rollback
// does not undo, such as a MyISAM table), the kept rows are written back
// and checked the same way. A source that cannot undo a change is written
// only when the caller says the user agreed (RestoreOptions).
#include <cstdint>
#include <functional>
#include <string>

namespace tavrin {

class COdbcConnection;
class CPdbTableFile;

struct RestoreOutcome {
  bool restored = false;  // every row is in and the change is committed
  int32_t rows = 0;       // rows written (when restored)
  // The rows went in through a prepared INSERT rather than the driver's
  // bulk add.
  bool addedByInsert = false;
  std::string errorText;  // what happened (when not restored)
  // Refused before anything was changed because the source cannot undo a
  // failed change: ask the user (with errorText) and run again with
  // RestoreOptions::withoutRollback.
  bool needsConsent = false;
  // The link to the source broke during the restore.
  bool connectionLost = false;
};

struct RestoreOptions {
  // The user agreed to a restore into a table whose source cannot undo a
  // change that fails part-way (the rows are then put back from the copy).
  bool withoutRollback = false;
  // Called before each backup row is written (row from 0, rows in all);
  // false stops the restore, which is then undone like a failed row.
  std::function<bool(int32_t row, int32_t rows)> progress;
};

// What the user must know before being asked to restore into the table.
struct RestoreTargetCheck {
  bool possible = true;  // false: refusal says why nothing can be written
  std::string refusal;
  std::string warning;   // non-empty: the source cannot undo a failed change
};

// The table name as it goes into the SQL text: in the source's identifier
// quote, embedded quotes doubled (NameQuoting). Empty when the name cannot
// be quoted safely.
std::string QuotedTableName(const COdbcConnection& connection, const std::string& tableName);

// True when the connected source lists a table of exactly that name.
bool SourceListsTable(COdbcConnection& connection, const std::string& tableName);

// Asks the source, without changing anything, whether the table can take
// the backup's rows and whether a failed restore could be undone.
RestoreTargetCheck CheckRestoreIntoTable(COdbcConnection& connection, const std::string& tableName);

// Replaces the rows of tableName by the rows of backup (open, with its field
// table). Refused before anything is deleted when the source does not list
// the table, its name cannot be quoted, the source takes no writes, its
// rows cannot be read to be kept, or it cannot undo a change and the user
// did not agree. Rows are added through the driver's bulk add on a
// scrollable cursor, or through a prepared INSERT: for a driver without
// bulk add, for rows with a timestamp (whose precision only a parameter
// carries), and for the MySQL family (whose connector corrupts its memory
// when the link breaks during a bulk add).
RestoreOutcome RestoreIntoTable(CPdbTableFile& backup, COdbcConnection& connection, const std::string& tableName,
                                const RestoreOptions& options = {});

}  // namespace tavrin
