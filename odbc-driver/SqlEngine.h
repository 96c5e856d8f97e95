#pragma once
// The SQL engine behind a connection: an in-memory SQLite database into
// which each table is read from its file the first time a statement names
// it. Writes to writable tables reach their files at commit.
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "odbc-driver/TableProvider.h"

namespace tavrin {

struct EngineError {
  std::string state;    // SQLSTATE
  std::string message;  // for the user
  int native = 0;
  void Set(std::string s, std::string m, int n = 0) {
    state = std::move(s);
    message = std::move(m);
    native = n;
  }
};

class CSqlEngine {
 public:
  CSqlEngine();
  ~CSqlEngine();
  CSqlEngine(const CSqlEngine&) = delete;
  CSqlEngine& operator=(const CSqlEngine&) = delete;

  bool Open(std::unique_ptr<CTableProvider> provider, EngineError& err);
  CTableProvider& Provider() { return *provider_; }
  sqlite3* Db() { return db_; }

  // Prepares the first statement of `sql`, reading the tables it names.
  // `writes` receives the tables the statement would change. nullptr on
  // failure, with the SQLSTATE and message in `err`.
  sqlite3_stmt* Prepare(const std::string& sql, std::set<std::string>& writes, EngineError& err);

  // Reads a table into the engine if it is not there yet.
  bool EnsureLoaded(const TableEntry& table, EngineError& err);
  // Warnings of the tables read since the last call (e.g. a missing memo
  // file), one message each.
  std::vector<std::string> TakeWarnings() { return std::exchange(warnings_, {}); }
  // Columns of a loaded table as read from its file.
  const std::vector<SourceColumn>* LoadedColumns(const std::string& table) const;
  // Columns of a table as a statement sees them (names made unique), from
  // the engine's copy when the table is loaded, else from the file's header
  // or catalog without reading rows. nullptr with the message in `err`.
  const std::vector<SourceColumn>* DescribeColumns(const TableEntry& table, EngineError& err);

  // A statement that changed `tables` ran. With autocommit the tables are
  // written to their files now, or at the next FlushPending when `defer`.
  bool AfterWrite(const std::set<std::string>& tables, bool defer, EngineError& err);
  // Writes tables whose autocommit write was deferred.
  bool FlushPending(EngineError& err);

  bool Autocommit() const { return autocommit_; }
  // Switching autocommit on commits the open transaction.
  bool SetAutocommit(bool on, EngineError& err);
  bool Commit(EngineError& err);
  void Rollback();

 private:
  static int Authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
  // Writes `tables` to their files, all or none: every table is written to
  // temporary files first, and only when all succeeded are they put in
  // place. On failure the engine gives up its copies of the tables (they
  // are read again from the untouched files).
  bool WriteBack(const std::set<std::string>& tables, EngineError& err);
  void Forget(const std::string& table);

  sqlite3* db_ = nullptr;
  std::unique_ptr<CTableProvider> provider_;
  std::map<std::string, std::vector<SourceColumn>> loaded_;  // key: lower-case name
  std::map<std::string, std::vector<SourceColumn>> described_;  // not loaded, columns known; same key
  std::set<std::string> dirty_;     // changed, not yet in the files
  std::set<std::string> pending_;   // autocommit writes waiting for FlushPending
  bool autocommit_ = true;
  bool loading_ = false;
  std::set<std::string>* writes_ = nullptr;
  std::string denied_;
  std::vector<std::string> warnings_;
};

}  // namespace tavrin
