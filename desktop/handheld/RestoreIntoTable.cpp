/*
 * Replaces all rows of one desktop table with the rows of an opened handheld database, over ODBC,
 * and tries to leave the table as it was when that fails. RestoreIntoTable checks source, backup,
 * name and rollback ability, then hands over to CTableRestore, whose Run copies the present rows,
 * opens a transaction, lets WriteRows delete and refill, and commits. The copy must be taken
 * before the delete, because Recover compares the table with it and writes it back if the rollback
 * did not work. Within WriteRows one set of field buffers serves both the bulk add and the
 * prepared INSERT.
 */
#include "desktop/handheld/RestoreIntoTable.h"

#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <vector>

#include "desktop/db/ErrorReports.h"
#include "desktop/db/LostConnection.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcDiagnostics.h"
#include "desktop/db/OdbcStatement.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/db/TableSnapshot.h"
#include "desktop/db/WriteTarget.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreRowValues.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

namespace tavrin {
namespace {

// SQL_NO_DATA does not count as success here. A DELETE that matches no row may return it, so both
// places that empty the table test for it separately.
bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// ODBC wants a writable, zero-terminated buffer. The pointer leads into the string itself, so the
// statement text has to be a named variable that outlives the call.
SQLCHAR* Sql(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

// A name of the table or of one of its columns, quoted by the rule of
// QuotedTableName.
std::string QuotedName(const COdbcConnection& connection, const std::string& name) {
  // The empty result is the failure signal that callers test. A zero byte inside a name would end
  // the statement text early, since statements are passed with SQL_NTS.
  if (name.empty() || name.find('\0') != std::string::npos) return {};
  return NameQuotingOf(connection).Quote(name);
}

// The report has to be read before another ODBC call is made on the same handle, because such a
// call discards the diagnostics of the one that failed.
std::string DriverReport(SQLSMALLINT handleType, SQLHANDLE handle) {
  return "ODBC Reports : \n\n" + FormatClassifiedReport(ReadFirstDiagRecord(handleType, handle));
}

struct ColumnDescription {
  std::string name;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN size = 0;
  SQLSMALLINT decimals = 0;
};

ColumnDescription Describe(SQLHSTMT statement, SQLUSMALLINT column) {
  ColumnDescription description;
  SQLCHAR name[260] = {};
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT nullable = 0;
  // The result is not tested. When the driver gives no description the defaults stand and the name
  // stays empty, which PrepareInsert then reports as a column that cannot be quoted.
  SQLDescribeCol(statement, column, name, sizeof name, &nameLength, &description.sqlType, &description.size,
                 &description.decimals, &nullable);
  description.name = reinterpret_cast<char*>(name);
  return description;
}

// The column size and fraction digits a timestamp parameter is bound with.
// Drivers write the value only to the precision these give (the SQLite
// driver drops the seconds of a value bound with 16 characters), so they
// follow the column: "yyyy-mm-dd hh:mm:ss" is 19 characters, and each
// fraction digit adds one after the point. A driver that names a longer
// column without its digits gets the digits the length leaves room for;
// one that names no size gets the most the structure holds.
void TimestampPrecision(const ColumnDescription& column, SQLULEN& size, SQLSMALLINT& decimals) {
  constexpr SQLULEN kSeconds = 19;
  constexpr SQLSMALLINT kMostDigits = 9;
  // With no size named, the parameter gets 19 + 1 + 9 = 29 characters and 9 digits.
  if (column.size == 0) {
    size = kSeconds + 1 + kMostDigits;
    decimals = kMostDigits;
    return;
  }
  size = column.size;
  decimals = column.decimals;
  // A column of size 23 with no digits named gets 23 - 19 - 1 = 3 digits. Sizes 19 and 20 leave no
  // room for a digit after the point and keep 0; a length of 35 would leave 15 and is held at 9.
  if (decimals == 0 && size > kSeconds + 1) {
    decimals = static_cast<SQLSMALLINT>(std::min<SQLULEN>(size - kSeconds - 1, kMostDigits));
  }
}

// IM001 says the driver lacks the function, HYC00 that it does not implement the feature. Any
// other state concerns the row or the table, and falling back to an INSERT would hide it, so
// WriteRows fails on those.
bool IsMissingBulkAdd(const OdbcDiagRecord& record) { return record.state == "IM001" || record.state == "HYC00"; }

// The prepared INSERT that takes a row when the driver cannot bulk-add:
// the bound fields' columns by name, their buffers as parameters.
bool PrepareInsert(const COdbcConnection& connection, SQLHSTMT select, const std::string& quotedTable,
                   std::vector<BoundField>& fields, COdbcStatement& insert, std::string& errorText) {
  // Only fields with a binding take part, so described can be shorter than fields. If the second
  // of three fields has no binding, columns 1 and 3 are named with two marks, and they become
  // parameters 1 and 2.
  std::string columns;
  std::string marks;
  std::vector<ColumnDescription> described;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].cType == 0) continue;
    // Fields meet columns by position: field i belongs to column i + 1 of the "Select *"
    // statement, which must already be prepared. The names in the backup play no part.
    ColumnDescription column = Describe(select, static_cast<SQLUSMALLINT>(i + 1));
    const std::string quoted = QuotedName(connection, column.name);
    if (quoted.empty()) {
      errorText = "The name of column " + std::to_string(i + 1) + " of the table cannot be quoted.";
      return false;
    }
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += quoted;
    marks += "?";
    described.push_back(column);
  }
  std::string sql = "Insert into " + quotedTable + " (" + columns + ") values (" + marks + ")";
  if (!insert.Valid() || !Succeeded(SQLPrepare(insert.Get(), Sql(sql), SQL_NTS))) {
    errorText = DriverReport(SQL_HANDLE_STMT, insert.Get());
    return false;
  }
  SQLUSMALLINT parameter = 0;
  size_t next = 0;
  for (BoundField& field : fields) {
    if (field.cType == 0) continue;
    // next advances only for bound fields, in the same order as the loop above, which keeps each
    // parameter with the description of its own column.
    const ColumnDescription& column = described[next++];
    SQLULEN size = column.size > 0 ? column.size : field.buffer.size();
    SQLSMALLINT decimals = column.decimals;
    if (field.cType == SQL_C_TYPE_TIMESTAMP) TimestampPrecision(column, size, decimals);
    // The driver keeps the addresses of the buffer and the indicator and reads them at each
    // SQLExecute. One binding therefore serves every row, but only while the fields vector and its
    // buffers stay where they are in memory.
    if (!Succeeded(SQLBindParameter(insert.Get(), ++parameter, SQL_PARAM_INPUT, field.cType, column.sqlType, size,
                                    decimals, field.buffer.data(), static_cast<SQLLEN>(field.buffer.size()),
                                    &field.indicator))) {
      errorText = DriverReport(SQL_HANDLE_STMT, insert.Get());
      return false;
    }
  }
  return true;
}


// This may be said only before the first delete, or after a fresh read has shown the same rows as
// the kept copy.
constexpr const char* kUnchanged = "Nothing was restored; the table is as it was.";

RestoreOutcome Refused(std::string text) {
  RestoreOutcome outcome;
  outcome.errorText = std::move(text);
  return outcome;
}

// Autocommit off for the scope; without a commit the work is rolled back.
// Autocommit is switched on again in every case, unless the link is gone.
class CTransaction {
 public:
  explicit CTransaction(SQLHDBC connection) : connection_(connection) {
    // A refusal is only noted. Run stops on it when the source was expected to roll back;
    // otherwise it goes on, and each statement takes effect by itself.
    began_ = Succeeded(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER));
  }
  // After a commit only autocommit is restored. After End or Abandon nothing is done, so leaving
  // Run is correct on each of its paths.
  ~CTransaction() {
    if (!began_ || abandoned_) return;
    if (!ended_) SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
    SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
  }
  CTransaction(const CTransaction&) = delete;
  CTransaction& operator=(const CTransaction&) = delete;

  bool Began() const { return began_; }
  // Without a transaction there is nothing left to commit, so this gives true. ended_ is set even
  // when the commit fails, so the destructor will not roll back by itself; Recover does so
  // explicitly.
  bool Commit() {
    ended_ = true;
    return !began_ || Succeeded(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT));
  }
  bool Rollback() {
    ended_ = true;
    return began_ && Succeeded(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK));
  }
  // Back to autocommit now (the rows are put back outside the transaction).
  void End() {
    // The rollback must come before autocommit is switched on, because switching it on commits
    // whatever is still open. Clearing began_ keeps the destructor from doing the work twice.
    if (!began_ || abandoned_) return;
    if (!ended_) Rollback();
    SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
    began_ = false;
  }
  // The link is gone: nothing more is asked of the source.
  void Abandon() { abandoned_ = true; }

 private:
  SQLHDBC connection_;
  bool began_ = false;
  bool ended_ = false;
  bool abandoned_ = false;
};

std::string RowsText(size_t rows) { return std::to_string(rows) + (rows == 1 ? " row" : " rows"); }

// One restore into one table: the steps of RestoreIntoTable and what they
// share.
class CTableRestore {
 public:
  CTableRestore(CPdbTableFile& backup, COdbcConnection& connection, const std::string& tableName,
                const std::string& quoted, const RestoreOptions& options)
      : backup_(backup), connection_(connection), dbc_(connection.GetConnectionHandle()), table_(tableName),
        quoted_(quoted), options_(options) {}

  RestoreOutcome Run(bool canRollBack);

 private:
  // Writes every backup row; false with the reason in failure_ (and
  // linkLost_ when the link broke).
  bool WriteRows();
  bool Fail(const std::string& what, COdbcStatement* statement);
  // After a failure: undo, check, put the kept rows back when needed, and
  // say exactly what the table now holds.
  RestoreOutcome Recover(CTransaction& transaction);
  std::string InsertForSnapshot() const;

  // The references are not copies: backup, connection, name, quoted name and options must all
  // outlive the restore, as they do inside RestoreIntoTable.
  CPdbTableFile& backup_;
  COdbcConnection& connection_;
  SQLHDBC dbc_;
  const std::string& table_;
  const std::string& quoted_;
  const RestoreOptions& options_;
  CTableSnapshot kept_;
  // False during writing only when the source can roll back; in the other case Run refuses to
  // start without a copy.
  bool haveCopy_ = false;
  bool addedByInsert_ = false;
  bool linkLost_ = false;
  bool canRollBack_ = true;
  std::string failure_;
};

// Saves the rows kept before a restore as a CSV file in the user's data
// folder (tavrin/kept-rows, private to the user), named after the table and
// the time; where in path.
bool SaveKeptRows(const CTableSnapshot& kept, const std::string& table, std::string& path, std::string& error) {
  // Takes at most 60 bytes of the name and replaces whatever could upset a path, so "Orders 2/A"
  // becomes "Orders_2_A". The cast is needed because isalnum is undefined for negative char
  // values.
  std::string base;
  for (char ch : table.substr(0, 60)) {
    base += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ? ch : '_';
  }
  const std::string folder = JoinPath(DataHomeFolder(), "tavrin/kept-rows");
  std::error_code ec;
  // The error code overload keeps this from throwing. A folder that could not be made shows up as
  // the failed write below.
  std::filesystem::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
  char stamp[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The time and the process number keep a later save from replacing an earlier one. Mode 0600
  // leaves the rows readable by their owner only.
  path = JoinPath(folder, (base.empty() ? std::string("table") : base) + "-" + stamp + "-" +
                              std::to_string(::getpid()) + ".csv");
  return WriteFileAtomically(path, kept.AsCsv(), 0600, error);
}

// Callers put the driver's report into what, and arguments are evaluated first, so the diagnostics
// are already read when the link is probed here. The statement is null for failures that no
// statement caused. The result is false in every case, so WriteRows can return it directly.
bool CTableRestore::Fail(const std::string& what, COdbcStatement* statement) {
  if (statement != nullptr && statement->NoteFailure()) linkLost_ = true;
  if (!linkLost_ && ConnectionIsDead(dbc_)) linkLost_ = true;
  failure_ = what;
  return false;
}

// Gives an empty text when a column name cannot be quoted. Recover then leaves out its delete,
// since the table could not be filled again afterwards.
std::string CTableRestore::InsertForSnapshot() const {
  std::string columns;
  std::string marks;
  for (const SnapshotColumn& column : kept_.Columns()) {
    const std::string quoted = QuotedName(connection_, column.name);
    if (quoted.empty()) return {};
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += quoted;
    marks += "?";
  }
  return "Insert into " + quoted_ + " (" + columns + ") values (" + marks + ")";
}

RestoreOutcome CTableRestore::Run(bool canRollBack) {
  canRollBack_ = canRollBack;
  std::string readError;
  haveCopy_ = kept_.Read(dbc_, "Select * from " + quoted_, readError);
  // A failed copy is tolerated only when the source can roll back and the link still stands; the
  // transaction is then the sole way back. In the other cases the restore ends here, before
  // anything is deleted.
  if (!haveCopy_ && (!canRollBack || kept_.LinkLost())) {
    RestoreOutcome outcome = Refused("The rows of " + table_ + " could not be read to keep a copy of them, so the "
                                     "restore was not started. Nothing was changed.\n\n" + readError);
    outcome.connectionLost = kept_.LinkLost();
    return outcome;
  }
  CTransaction transaction(dbc_);
  // A source that cannot roll back may go on without a transaction, relying on the kept copy.
  if (!transaction.Began() && canRollBack) {
    return Refused("The desktop database cannot take the rows in one transaction. " + std::string(kUnchanged) +
                   "\n\n" + DriverReport(SQL_HANDLE_DBC, dbc_));
  }
  if (!WriteRows()) return Recover(transaction);
  if (!transaction.Commit()) {
    Fail("The desktop database refused to keep the restored rows.\n\n" + DriverReport(SQL_HANDLE_DBC, dbc_),
         nullptr);
    return Recover(transaction);
  }
  RestoreOutcome outcome;
  outcome.restored = true;
  outcome.rows = backup_.GetRowCount();
  outcome.addedByInsert = addedByInsert_;
  return outcome;
}

bool CTableRestore::WriteRows() {
  const int32_t rows = backup_.GetRowCount();
  const int16_t fieldCount = backup_.GetColumnCount();
  {
    // The delete runs inside the transaction, where there is one. An already empty table may
    // answer SQL_NO_DATA, which is no failure.
    COdbcStatement erase(dbc_);
    std::string sql = "Delete from " + quoted_;
    const SQLRETURN result = erase.Valid() ? SQLExecDirect(erase.Get(), Sql(sql), SQL_NTS) : SQL_ERROR;
    if (!Succeeded(result) && result != SQL_NO_DATA) {
      return Fail("The rows of " + table_ + " could not be deleted.\n\n" + DriverReport(SQL_HANDLE_STMT, erase.Get()),
                  &erase);
    }
  }

  COdbcStatement select(dbc_);
  if (!select.Valid()) return Fail("No statement could be made on the desktop database.", &select);
  // The default cursor is forward-only and read-only and could not take added rows. Both
  // attributes have to be set before the statement is executed; a driver that cannot grant them
  // may choose others, and a missing bulk add is dealt with in the row loop.
  SQLSetStmtAttr(select.Get(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), SQL_IS_INTEGER);
  SQLSetStmtAttr(select.Get(), SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), SQL_IS_INTEGER);
  std::string selectSql = "Select * from " + quoted_;
  if (!Succeeded(SQLPrepare(select.Get(), Sql(selectSql), SQL_NTS)) || !Succeeded(SQLExecute(select.Get()))) {
    return Fail("The table " + table_ + " could not be opened.\n\n" + DriverReport(SQL_HANDLE_STMT, select.Get()),
                &select);
  }
  SQLSMALLINT columnCount = 0;
  SQLNumResultCols(select.Get(), &columnCount);
  // Fewer fields than columns are allowed: 3 fields fill the first 3 of 5 columns, and the others
  // are left unbound. 6 fields for 5 columns are refused, and Recover then undoes the delete.
  if (fieldCount > columnCount) {
    return Fail("The backup copy has " + std::to_string(fieldCount) + " fields, the table " + table_ + " " +
                    std::to_string(columnCount) + " columns.",
                nullptr);
  }

  std::vector<BoundField> fields;
  // The vector is filled completely before anything is bound, since a reallocation would leave the
  // driver with stale addresses.
  fields.reserve(static_cast<size_t>(std::max<int16_t>(fieldCount, 0)));
  for (int16_t i = 0; i < fieldCount; ++i) {
    fields.push_back(BindingFor(static_cast<uint16_t>(backup_.GetColumnType(i)), backup_.GetColumnSize(i)));
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    BoundField& field = fields[i];
    // A field without a binding still keeps its place in the vector, so that index i goes on
    // meaning column i + 1.
    if (field.cType == 0) continue;
    if (!Succeeded(SQLBindCol(select.Get(), static_cast<SQLUSMALLINT>(i + 1), field.cType, field.buffer.data(),
                              static_cast<SQLLEN>(field.buffer.size()), &field.indicator))) {
      return Fail("Column " + std::to_string(i + 1) + " of " + table_ + " cannot take field " +
                      backup_.GetColumnName(static_cast<int16_t>(i)) + " of the backup copy.\n\n" +
                      DriverReport(SQL_HANDLE_STMT, select.Get()),
                  &select);
    }
  }

  // Declared outside the row loop because it may be prepared either before the first row or in the
  // middle, at the first refused bulk add.
  COdbcStatement insert(dbc_);
  // Our own INSERT from the start: for rows with a timestamp (a bulk add
  // cannot tell the driver the column's precision, and the SQLite driver
  // then writes the value without its seconds), and for the MySQL family,
  // whose connector corrupts its own memory when the link to the server
  // breaks during a bulk add (and crashes freeing the cursor of a bulk add
  // on a name that needs the back quote).
  const bool hasTimestamp = std::any_of(fields.begin(), fields.end(), [](const BoundField& field) {
    return field.cType == SQL_C_TYPE_TIMESTAMP;
  });
  bool useInsert = false;
  if (hasTimestamp || connection_.GetDialect().mysqlFamily || IsMySqlFamily(dbc_)) {
    std::string error;
    if (!PrepareInsert(connection_, select.Get(), quoted_, fields, insert, error)) {
      return Fail("The rows cannot be added to " + table_ + ".\n\n" + error, &insert);
    }
    useInsert = true;
  }
  for (int32_t row = 0; row < rows; ++row) {
    // Asked before each row with the number of rows already written. A false answer counts as a
    // failure, so stopping undoes the rows added so far as well.
    if (options_.progress && !options_.progress(row, rows)) {
      return Fail("The restore was stopped at row " + std::to_string(row + 1) + " of " + std::to_string(rows) + ".",
                  nullptr);
    }
    const uint32_t record = backup_.GetRecordOffset(static_cast<uint16_t>(row));
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].cType == 0) continue;
      // FillValue is handed only the file and the buffer, so the file has to stand at the value
      // first.
      backup_.Seek(backup_.FieldPosition(record, static_cast<int16_t>(i)));
      FillValue(backup_, fields[i]);
    }
    if (!useInsert) {
      if (Succeeded(SQLBulkOperations(select.Get(), SQL_ADD))) continue;
      // Read at once, before another call on this statement replaces the diagnostics.
      const OdbcDiagRecord refused = ReadFirstDiagRecord(SQL_HANDLE_STMT, select.Get());
      if (!IsMissingBulkAdd(refused)) {
        return Fail("Row " + std::to_string(row + 1) + " of the backup copy could not be written into " + table_ +
                        ".\n\nODBC Reports : \n\n" + FormatClassifiedReport(refused),
                    &select);
      }
      std::string error;
      // The buffers still hold the refused row, so the INSERT below writes this same row and none
      // is skipped. Later rows go straight to the INSERT.
      if (!PrepareInsert(connection_, select.Get(), quoted_, fields, insert, error)) {
        return Fail("The rows cannot be added to " + table_ + ".\n\n" + error, &insert);
      }
      useInsert = true;
    }
    if (!Succeeded(SQLExecute(insert.Get()))) {
      return Fail("Row " + std::to_string(row + 1) + " of the backup copy could not be written into " + table_ +
                      ".\n\n" + DriverReport(SQL_HANDLE_STMT, insert.Get()),
                  &insert);
    }
  }
  select.CloseCursor();
  insert.CloseCursor();
  addedByInsert_ = useInsert;
  return true;
}

// With the link lost the table cannot be checked. Otherwise the change is rolled back and the
// table read again, and only if it differs from the kept copy are the rows written back. Each way
// ends in a text that claims no more than was found out.
RestoreOutcome CTableRestore::Recover(CTransaction& transaction) {
  RestoreOutcome outcome;
  outcome.connectionLost = linkLost_;
  if (linkLost_) {
    // Without this the transaction's destructor would still call the driver on a dead link.
    transaction.Abandon();
    outcome.errorText = failure_ + "\n\nThe connection to the desktop database was lost, so what the table now "
                                   "holds cannot be checked.";
    outcome.errorText += haveCopy_ ? " It held " + RowsText(kept_.RowCount()) + " before the restore." : "";
    // A source that cannot undo may have lost rows with the link: the copy
    // taken before anything was deleted is saved where the user can reach it.
    if (haveCopy_ && !canRollBack_) {
      std::string where, error;
      if (SaveKeptRows(kept_, table_, where, error)) {
        outcome.errorText += " Those rows were saved in " + where + ".";
      } else {
        outcome.errorText += " They could not be saved: " + error;
      }
    }
    return outcome;
  }
  // Done before End so that autocommit comes back with nothing pending. Where a copy exists, the
  // result is not relied on; the comparison below decides.
  const bool rolledBack = transaction.Rollback();
  transaction.End();
  // With no copy there is nothing to compare or write back, so the driver's own answer to the
  // rollback is all that can be reported.
  if (!haveCopy_) {
    outcome.errorText = failure_ + "\n\n" +
                        (rolledBack ? "Nothing was restored; the desktop database undid the changes."
                                    : "The desktop database could not undo the changes made so far.");
    return outcome;
  }
  CTableSnapshot now;
  std::string error;
  // Some sources report a successful rollback although a table ignores transactions, so the rows
  // themselves are compared. This also covers a delete that was refused and changed nothing.
  if (now.Read(dbc_, "Select * from " + quoted_, error) && now.SameRows(kept_)) {
    outcome.errorText = failure_ + "\n\n" + kUnchanged;
    return outcome;
  }
  // The source did not undo everything: the kept rows go back.
  const std::string insertSql = InsertForSnapshot();
  COdbcStatement erase(dbc_);
  std::string deleteSql = "Delete from " + quoted_;
  // The delete runs only when the INSERT text exists. The table must be emptied first, or the kept
  // rows would be added to whatever the failed restore left in it.
  bool putBack = !insertSql.empty() && erase.Valid();
  if (putBack) {
    const SQLRETURN result = SQLExecDirect(erase.Get(), Sql(deleteSql), SQL_NTS);
    putBack = Succeeded(result) || result == SQL_NO_DATA;
    if (!putBack) error = DriverReport(SQL_HANDLE_STMT, erase.Get());
  }
  if (putBack) putBack = kept_.WriteBack(dbc_, insertSql, error);
  CTableSnapshot again;
  std::string readError;
  // The table is read once more even if the write back reported success; the claim that it is as
  // it was rests on this comparison.
  const bool checked = again.Read(dbc_, "Select * from " + quoted_, readError);
  if (putBack && checked && again.SameRows(kept_)) {
    outcome.errorText = failure_ + "\n\nNothing was restored. The desktop database could not undo the change, so "
                                   "the " + RowsText(kept_.RowCount()) + " the table held were written back; the "
                                   "table is as it was.";
    return outcome;
  }
  outcome.connectionLost = kept_.LinkLost() || again.LinkLost();
  outcome.errorText = failure_ + "\n\nThe desktop database could not undo the change, and the table could not be "
                                 "put back as it was: it held " + RowsText(kept_.RowCount()) + " before the restore";
  // The user gets both counts, for example "it held 12 rows before the restore and holds 5 rows
  // now."
  outcome.errorText += checked ? " and holds " + RowsText(again.RowCount()) + " now." : "; what it holds now cannot be read.";
  if (!error.empty()) outcome.errorText += "\n\n" + error;
  return outcome;
}

}  // namespace

std::string QuotedTableName(const COdbcConnection& connection, const std::string& tableName) {
  return QuotedName(connection, tableName);
}

bool SourceListsTable(COdbcConnection& connection, const std::string& tableName) {
  const std::vector<std::string> tables = connection.ListTables(true);
  // The comparison is exact, including case: "orders" is not found when the source lists "Orders".
  return std::find(tables.begin(), tables.end(), tableName) != tables.end();
}

// Lets a caller learn beforehand of a refusal or of a missing rollback. It changes nothing, and
// RestoreIntoTable asks the same question again because the answer may have changed by then.
RestoreTargetCheck CheckRestoreIntoTable(COdbcConnection& connection, const std::string& tableName) {
  RestoreTargetCheck check;
  if (!connection.IsConnected()) return check;
  const WriteTargetCheck target = CheckWriteTarget(connection.GetConnectionHandle(), tableName);
  if (!target.writable) {
    check.possible = false;
    check.refusal = target.refusal;
  } else if (!target.canRollBack) {
    check.warning = target.why + "\n\nIf the restore fails part-way, the rows the table holds now are written "
                                 "back from a copy kept before anything is deleted.";
  }
  return check;
}

RestoreOutcome RestoreIntoTable(CPdbTableFile& backup, COdbcConnection& connection, const std::string& tableName,
                                const RestoreOptions& options) {
  if (!connection.IsConnected()) return Refused("The desktop database is not open. " + std::string(kUnchanged));
  if (!backup.IsOpenFlag()) return Refused("The backup copy is not open. " + std::string(kUnchanged));
  if (!SourceListsTable(connection, tableName)) {
    return Refused("The desktop database has no table named '" + tableName + "'. " + kUnchanged);
  }
  const std::string quoted = QuotedTableName(connection, tableName);
  if (quoted.empty()) return Refused("The table name '" + tableName + "' cannot be quoted. " + kUnchanged);
  const WriteTargetCheck target = CheckWriteTarget(connection.GetConnectionHandle(), tableName);
  if (!target.writable) return Refused(target.refusal);
  // needsConsent sets this case apart from a final refusal: the same call with withoutRollback set
  // gets past this point.
  if (!target.canRollBack && !options.withoutRollback) {
    RestoreOutcome outcome = Refused(target.why + " The restore was not started; nothing was changed.");
    outcome.needsConsent = true;
    return outcome;
  }
  CTableRestore restore(backup, connection, tableName, quoted, options);
  return restore.Run(target.canRollBack);
}

}  // namespace tavrin
