#pragma once
// What a data source (DBQ) offers: its tables and a way to read each, and for
// writable kinds a way to write a table back. The registered driver name
// decides which provider serves a connection: dBase and text folders here;
// one-file kinds (Access, Excel) add providers of their own.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/TableSource.h"

namespace tavrin {

struct TableEntry {
  std::string name;                 // the SQL name
  std::string tableType = "TABLE";  // as SQLTables reports it: TABLE, SYSTEM TABLE, VIEW
  bool writable = false;
  std::string readOnlyReason;       // why a table of a writable kind cannot be changed
  std::string path;                 // the file behind the table
};

// A table written to temporary files, waiting to replace the table's files.
// Destroyed without Commit, it removes the temporary files.
class CPendingWrite {
 public:
  virtual ~CPendingWrite() = default;
  virtual bool Commit(std::string& error) = 0;
};

class CTableProvider {
 public:
  virtual ~CTableProvider() = default;
  // Short kind name used in messages and as the DBMS name ("dBase", "Text").
  virtual std::string KindName() const = 0;
  virtual const std::vector<TableEntry>& GetTables() const = 0;
  virtual std::unique_ptr<CTableSource> OpenTable(const TableEntry& table, std::string& error) = 0;
  // The table's columns without reading its rows where the file's header or
  // catalog tells them; by default those of a freshly opened source (sources
  // read rows only when pulled). False with a message when the table cannot
  // be read.
  virtual bool DescribeTable(const TableEntry& table, std::vector<SourceColumn>& columns, std::string& error);
  // Writes `rows` (same columns as the table was read with) to temporary
  // files beside the table's files; Commit puts them in place. Read-only
  // kinds refuse with nullptr and a message.
  virtual std::unique_ptr<CPendingWrite> PrepareWrite(const TableEntry& table, CTableSource& rows, std::string& error);

  // A remark for the user about what the DBQ offers (e.g. tables that are
  // only links to other files); empty when there is nothing to say.
  virtual std::string Notice() const { return {}; }

  // Case-insensitive lookup; nullptr when there is no such table.
  const TableEntry* Find(std::string_view name) const;
};

// The provider for a registered driver name and a DBQ. nullptr with a message
// when the DBQ cannot be opened.
std::unique_ptr<CTableProvider> OpenTableProvider(std::string_view driverName, const std::string& dbq, std::string& error);

}  // namespace tavrin
