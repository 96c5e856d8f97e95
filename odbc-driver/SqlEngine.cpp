/*
 * Runs SQL on an in-memory SQLite database whose tables are filled from their files when a
 * statement first names them and written back whole after a change. Prepare compiles a statement,
 * loads missing tables and collects the names of those it writes. That set is meant for
 * AfterWrite, which writes the files at once, leaves them for FlushPending, or marks them dirty
 * until Commit or Rollback. While loading_ is set, the authorizer lets the engine's own statements
 * through. The table maps and write sets use lower-case names as keys.
 */
#include "odbc-driver/SqlEngine.h"

#include <cctype>
#include <cstring>

#include "odbc-driver/AsciiCase.h"

namespace tavrin {
namespace {

// Doubling an inner quote keeps it part of the name: a"b becomes "a""b". Table and column names
// come from files and may contain such characters.
std::string Quote(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The rows of an engine table, in their order, as a table source (used to
// write a table back to its file).
class CSqliteRowSource : public CTableSource {
 public:
  // Columns are selected by name in the order of `columns`, so position i of a row belongs to
  // columns_[i]. A failed prepare is kept in error_ and leaves stmt_ null, and NextRow then
  // returns false.
  CSqliteRowSource(sqlite3* db, const std::string& table, std::vector<SourceColumn> columns)
      : columns_(std::move(columns)) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + Quote(columns_[i].name);
    sql += " FROM " + Quote(table) + " ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db);
      stmt_ = nullptr;
    }
  }
  ~CSqliteRowSource() override { sqlite3_finalize(stmt_); }
  const std::vector<SourceColumn>& GetColumns() const override { return columns_; }
  const std::string& GetError() const override { return error_; }
  bool NextRow(std::vector<CellValue>& row) override {
    if (!stmt_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW) {
      // False means the end or a failure; only GetError tells them apart, so the reader has to
      // check it after the last row.
      if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(sqlite3_db_handle(stmt_));
      return false;
    }
    row.resize(columns_.size());
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
      CellValue& v = row[static_cast<std::size_t>(i)];
      switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: v.SetInteger(sqlite3_column_int64(stmt_, i)); break;
        case SQLITE_FLOAT: v.SetReal(sqlite3_column_double(stmt_, i)); break;
        case SQLITE_TEXT:
          // A braced list is evaluated from left to right, so the text is fetched, and converted
          // if need be, before its bytes are counted. As ordinary function arguments the two calls
          // would have no fixed order.
          v.SetText({reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))});
          break;
        case SQLITE_BLOB: {
          const void* p = sqlite3_column_blob(stmt_, i);
          v.SetBlob({static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))});
          break;
        }
        default: v.SetNull(); break;
      }
    }
    return true;
  }

 private:
  std::vector<SourceColumn> columns_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
};

// Column names must be unique for the engine (case-insensitively): a
// repeated name gets _1, _2, ...
void MakeColumnNamesUnique(std::vector<SourceColumn>& columns) {
  std::set<std::string> used;
  for (auto& c : columns) {
    std::string base = c.name;
    // Each candidate is checked as well, so a generated name cannot meet one already used: A, a, A
    // become A, a_1, A_2.
    for (int n = 1; used.count(AsciiLower(c.name)); ++n) c.name = base + "_" + std::to_string(n);
    used.insert(AsciiLower(c.name));
  }
}

}  // namespace

CSqlEngine::CSqlEngine() = default;

CSqlEngine::~CSqlEngine() {
  // sqlite3_close_v2 accepts statements that are not finalized yet; the connection then goes away
  // with the last of them.
  if (db_) sqlite3_close_v2(db_);
}

bool CSqlEngine::Open(std::unique_ptr<CTableProvider> provider, EngineError& err) {
  provider_ = std::move(provider);
  // NOMUTEX means that SQLite does no locking on this connection, so callers must not use it from
  // two threads at once. A handle left by a failed open is closed by the destructor.
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    err.Set("HY001", "the SQL engine could not start");
    return false;
  }
  sqlite3_exec(db_, "PRAGMA temp_store=MEMORY; PRAGMA case_sensitive_like=OFF;", nullptr, nullptr, nullptr);
  sqlite3_set_authorizer(db_, &CSqlEngine::Authorize, this);
  return true;
}

// SQLite calls this for each action while it compiles a statement. Its own message for a denial is
// generic, so the reason is left in denied_ for Prepare to report.
int CSqlEngine::Authorize(void* p, int action, const char* a, const char*, const char*, const char*) {
  auto* self = static_cast<CSqlEngine*>(p);
  if (self->loading_) return SQLITE_OK;
  switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
      // SQLite reports CREATE and similar statements first as a write to its schema table, hence
      // the message about tables, views and indexes.
      if (a && std::strncmp(a, "sqlite_", 7) == 0) {
        self->denied_ = "this kind of statement is not supported: tables, views and indexes cannot be created, changed or dropped";
        return SQLITE_DENY;
      }
      const TableEntry* t = a ? self->provider_->Find(a) : nullptr;
      if (!t) {
        self->denied_ = std::string("the table '") + (a ? a : "") + "' cannot be changed";
        return SQLITE_DENY;
      }
      if (!t->writable) {
        self->denied_ = "the table '" + t->name + "' is read-only: " +
                        (t->readOnlyReason.empty() ? self->provider_->KindName() + " tables cannot be changed through this driver"
                                                   : t->readOnlyReason);
        return SQLITE_DENY;
      }
      // writes_ points to a set only while Prepare compiles. SQLite also calls back when it
      // recompiles a statement during a step after a schema change, and then it is null.
      if (self->writes_) self->writes_->insert(AsciiLower(t->name));
      return SQLITE_OK;
    }
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      // A transaction opened by a statement would also make the BEGIN in EnsureLoaded fail, as
      // SQLite does not nest them.
      self->denied_ = "transactions are controlled through the connection's autocommit setting and SQLEndTran";
      return SQLITE_DENY;
    default:
      self->denied_ = "this kind of statement is not supported: tables, views and indexes cannot be created, changed or dropped";
      return SQLITE_DENY;
  }
}

// Copies the whole file into an engine table. On failure the partial table is dropped and loaded_
// stays unchanged, so the next statement that names it tries again from the start.
bool CSqlEngine::EnsureLoaded(const TableEntry& table, EngineError& err) {
  std::string key = AsciiLower(table.name);
  if (loaded_.count(key)) return true;
  std::string error;
  std::unique_ptr<CTableSource> source = provider_->OpenTable(table, error);
  if (!source) {
    err.Set("HY000", error);
    return false;
  }
  std::vector<SourceColumn> columns = source->GetColumns();
  // The engine gets the unique names but the order stays that of the source, since the values are
  // bound by position. Two columns give "VALUES (?,?)".
  MakeColumnNamesUnique(columns);
  std::string create = "CREATE TABLE " + Quote(table.name) + " (";
  std::string insert = "INSERT INTO " + Quote(table.name) + " VALUES (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    create += (i ? ", " : "") + Quote(columns[i].name) + " " + columns[i].declaredType;
    insert += i ? ",?" : "?";
  }
  // SQLite needs a column: a table without fields (an empty table) gets one
  // that holds nothing; the catalog describes the table's own columns.
  if (columns.empty()) {
    create += Quote("(no fields)") + " VARCHAR(1)";
    insert += "NULL";
  }
  create += ")";
  insert += ")";
  // From here to each exit the authorizer is off; a return that left loading_ set would let user
  // statements create and drop tables.
  loading_ = true;
  bool ok = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* stmt = nullptr;
  ok = ok && sqlite3_prepare_v2(db_, insert.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
  if (!ok) {
    // The message has to be taken before the DROP, since the next call on the connection replaces
    // it.
    err.Set("HY000", "the table '" + table.name + "' cannot be read: " + sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    sqlite3_exec(db_, ("DROP TABLE IF EXISTS " + Quote(table.name)).c_str(), nullptr, nullptr, nullptr);
    loading_ = false;
    return false;
  }
  // One transaction around all rows spares SQLite a commit for each insert.
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  std::vector<CellValue> row;
  while (ok && source->NextRow(row)) {
    // SQLITE_STATIC makes SQLite use the bytes in place, so `row` must stay unchanged until the
    // step is done. NextRow refills it only after that.
    for (int i = 0; i < static_cast<int>(row.size()); ++i) {
      const CellValue& v = row[static_cast<std::size_t>(i)];
      switch (v.kind) {
        case CellValue::Integer: sqlite3_bind_int64(stmt, i + 1, v.integer); break;
        case CellValue::Real: sqlite3_bind_double(stmt, i + 1, v.real); break;
        case CellValue::Text: sqlite3_bind_text(stmt, i + 1, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC); break;
        case CellValue::Blob: sqlite3_bind_blob(stmt, i + 1, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC); break;
        default: sqlite3_bind_null(stmt, i + 1); break;
      }
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      ok = false;
      err.Set("HY000", "the table '" + table.name + "' cannot be read: " + sqlite3_errmsg(db_));
    }
    // A reset keeps the old bindings, so a source must deliver a value, NULL included, for every
    // column of each row.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  // NextRow also returns false on a read error; without this check a half-read file would pass as
  // a complete table.
  if (ok && !source->GetError().empty()) {
    ok = false;
    err.Set("HY000", "the file '" + table.path + "' cannot be read: " + source->GetError());
  }
  sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  // The CREATE ran before BEGIN, so the ROLLBACK removes the rows but not the table.
  if (!ok) sqlite3_exec(db_, ("DROP TABLE IF EXISTS " + Quote(table.name)).c_str(), nullptr, nullptr, nullptr);
  loading_ = false;
  if (ok && !source->GetWarning().empty()) warnings_.push_back("the file '" + table.path + "': " + source->GetWarning());
  if (ok) {
    loaded_[key] = std::move(columns);
    // The loaded columns take over from the description. A pointer that DescribeColumns returned
    // for this table from described_ is invalid from here on.
    described_.erase(key);
  }
  return ok;
}

// Looks in the loaded tables, then among earlier descriptions, and asks the provider last, without
// loading rows. The names are made unique just as in EnsureLoaded, so they match the engine's. The
// result belongs to the engine.
const std::vector<SourceColumn>* CSqlEngine::DescribeColumns(const TableEntry& table, EngineError& err) {
  const std::string key = AsciiLower(table.name);
  if (auto it = loaded_.find(key); it != loaded_.end()) return &it->second;
  if (auto it = described_.find(key); it != described_.end()) return &it->second;
  std::vector<SourceColumn> columns;
  std::string error;
  if (!provider_->DescribeTable(table, columns, error)) {
    err.Set("HY000", error);
    return nullptr;
  }
  MakeColumnNamesUnique(columns);
  return &(described_[key] = std::move(columns));
}

const std::vector<SourceColumn>* CSqlEngine::LoadedColumns(const std::string& table) const {
  auto it = loaded_.find(AsciiLower(table));
  return it == loaded_.end() ? nullptr : &it->second;
}

// Compiles, and when SQLite misses a table, loads it and compiles again. Each failure names one
// table, so a join of three unloaded tables takes four attempts. The caller owns the returned
// statement and must finalize it.
sqlite3_stmt* CSqlEngine::Prepare(const std::string& sql, std::set<std::string>& writes, EngineError& err) {
  for (int attempt = 0; attempt < 256; ++attempt) {
    // A failed attempt may already have recorded tables, so each one starts with an empty set.
    writes.clear();
    writes_ = &writes;
    denied_.clear();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
    writes_ = nullptr;
    if (rc == SQLITE_OK) {
      // SQLite reports success without a statement for text that holds only blanks or comments.
      if (!stmt) {
        err.Set("42000", "the statement is empty");
        return nullptr;
      }
      while (tail && *tail && std::isspace(static_cast<unsigned char>(*tail))) ++tail;
      // The tail starts after the statement's own semicolon. Blanks and one more semicolon may
      // follow; in "SELECT 1; SELECT 2" the second SELECT is left over and the whole text is
      // refused.
      if (tail && *tail == ';') ++tail;
      while (tail && *tail && std::isspace(static_cast<unsigned char>(*tail))) ++tail;
      if (tail && *tail) {
        sqlite3_finalize(stmt);
        err.Set("42000", "only one statement can be run at a time");
        return nullptr;
      }
      return stmt;
    }
    std::string message = sqlite3_errmsg(db_);
    // SQLite has no separate result code for a missing table, so the message text decides. The
    // prefix has 15 characters; "main.orders" is then looked up as "orders".
    if (message.rfind("no such table: ", 0) == 0) {
      std::string name = message.substr(15);
      if (name.rfind("main.", 0) == 0) name = name.substr(5);
      const TableEntry* table = provider_->Find(name);
      if (!table) {
        err.Set("42S02", "The database engine could not find the object '" + name +
                             "'. Make sure the object exists and that you spell its name and the path name correctly.");
        return nullptr;
      }
      // Loading it once more would change nothing, and the loop would repeat the same failure.
      if (loaded_.count(AsciiLower(table->name))) {
        err.Set("42S02", "The database engine could not find the object '" + name + "'.");
        return nullptr;
      }
      if (!EnsureLoaded(*table, err)) return nullptr;
      continue;
    }
    if (rc == SQLITE_AUTH) {
      err.Set("42000", denied_.empty() ? message : denied_);
    } else if (message.rfind("no such column: ", 0) == 0) {
      err.Set("42S22", "the column '" + message.substr(16) + "' is not known in this statement");
    } else if (message.find("syntax error") != std::string::npos || message.find("incomplete input") != std::string::npos ||
               message.find("unrecognized token") != std::string::npos) {
      err.Set("42000", "Syntax error in the SQL statement: " + message);
    } else {
      err.Set("42000", message);
    }
    return nullptr;
  }
  err.Set("HY000", "the statement names too many tables");
  return nullptr;
}

// Drops the engine's copy so that the next use reads the file again. SQLite refuses to drop a
// table that a statement is still reading, so such statements must be reset first. Pointers from
// LoadedColumns to this table become invalid.
void CSqlEngine::Forget(const std::string& table) {
  auto it = loaded_.find(AsciiLower(table));
  if (it == loaded_.end()) return;
  loading_ = true;
  const TableEntry* entry = provider_->Find(table);
  std::string name = entry ? entry->name : table;
  sqlite3_exec(db_, ("DROP TABLE IF EXISTS " + Quote(name)).c_str(), nullptr, nullptr, nullptr);
  loading_ = false;
  loaded_.erase(it);
}

// Works in two passes: all new versions are prepared before the first is put in place, so a table
// that cannot be written leaves every file as it was. If a later Commit fails, the tables
// committed before it keep their new content.
bool CSqlEngine::WriteBack(const std::set<std::string>& tables, EngineError& err) {
  std::vector<std::unique_ptr<CPendingWrite>> pending;
  bool ok = true;
  for (const auto& table : tables) {
    const TableEntry* entry = provider_->Find(table);
    auto it = loaded_.find(AsciiLower(table));
    if (!entry || it == loaded_.end()) continue;
    loading_ = true;
    CSqliteRowSource rows(db_, entry->name, it->second);
    std::string error;
    auto write = provider_->PrepareWrite(*entry, rows, error);
    loading_ = false;
    if (!write) {
      err.Set("HY000", "the table '" + entry->name + "' could not be written to its file: " + error);
      ok = false;
      break;
    }
    pending.push_back(std::move(write));
  }
  for (std::size_t i = 0; ok && i < pending.size(); ++i) {
    std::string error;
    if (!pending[i]->Commit(error)) {
      err.Set("HY000", "a changed table could not be put in place: " + error);
      ok = false;
    }
  }
  // After a failure the engine may differ from the files, so all the tables are dropped and read
  // again when next used.
  if (!ok)
    for (const auto& t : tables) Forget(t);
  return ok;
}

// With autocommit off the tables wait in dirty_ whatever `defer` says; with it on, `defer` keeps
// them in pending_ until FlushPending.
bool CSqlEngine::AfterWrite(const std::set<std::string>& tables, bool defer, EngineError& err) {
  if (tables.empty()) return true;
  if (!autocommit_) {
    dirty_.insert(tables.begin(), tables.end());
    return true;
  }
  if (defer) {
    pending_.insert(tables.begin(), tables.end());
    return true;
  }
  // These tables are written now with all their changes, earlier deferred ones included, so a
  // later flush need not write them again.
  for (const auto& t : tables) pending_.erase(t);
  return WriteBack(tables, err);
}

bool CSqlEngine::FlushPending(EngineError& err) {
  if (pending_.empty()) return true;
  std::set<std::string> tables;
  // Emptied before writing: if the write fails, WriteBack has forgotten the tables and there is
  // nothing left to retry.
  tables.swap(pending_);
  return AfterWrite(tables, false, err);
}

bool CSqlEngine::Commit(EngineError& err) {
  // With autocommit off this moves deferred tables into dirty_, so the write below covers them
  // too. It therefore has to come before the swap.
  if (!FlushPending(err)) return false;
  std::set<std::string> tables;
  tables.swap(dirty_);
  return WriteBack(tables, err);
}

// Tables in pending_ are left alone, since they were changed under autocommit.
void CSqlEngine::Rollback() {
  std::set<std::string> tables;
  tables.swap(dirty_);
  // The files were not touched: read those tables afresh when next used.
  for (const auto& t : tables) Forget(t);
}

bool CSqlEngine::SetAutocommit(bool on, EngineError& err) {
  if (on && !autocommit_) {
    // Set before Commit, so that the flush inside it writes deferred tables at once instead of
    // marking them dirty. It stays on even if that Commit fails.
    autocommit_ = true;
    return Commit(err);
  }
  autocommit_ = on;
  return true;
}

}  // namespace tavrin
