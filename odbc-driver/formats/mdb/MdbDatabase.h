#pragma once
// An Access database (.mdb, Jet 3 and Jet 4) read through libmdb: its user
// tables (no system tables or saved queries; linked tables only named) with their
// columns in SQL types and their rows as exact values. Read-only. Nothing
// throws: failures come back as messages.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/formats/TableModel.h"

namespace tavrin {

struct MdbTableResult {
  FileTable table;
  std::string error;
};

// A table of the database that is a link to a table elsewhere.
struct MdbLinkedTable {
  std::string name;        // as the database names it
  std::string foreignName; // the table's name where it lives
  std::string location;    // the file, or "ODBC data source NAME"
};

// A table's rows, read from the file one at a time (the database must
// outlive it, and only one is open at a time per database).
class CMdbTableRows {
 public:
  ~CMdbTableRows();
  const std::vector<FileColumn>& Columns() const;
  // The next row (one cell per column); false after the last row or at a
  // damaged page (Error()).
  bool Next(std::vector<FileCell>& row);
  const std::string& Error() const;
  class Impl;

 private:
  friend class CMdbDatabase;
  explicit CMdbTableRows(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class CMdbDatabase;
struct MdbOpenResult {
  std::unique_ptr<CMdbDatabase> database;
  std::string error;  // a message for the user when database is null
};

// What the file's first page says, checked before libmdb sees the file.
struct MdbHeaderInfo {
  int jetVersion = 0;     // 3 or 4 (4 also for the later ACE versions)
  std::size_t pageSize = 0;
  std::size_t pageCount = 0;
  unsigned codePage = 1252;  // of Jet 3 texts
};

// The header of an Access file of `fileSize` bytes whose first page is `firstPage`;
// an error message when it is no Access database or is cut short.
std::string CheckAccessHeader(std::string_view firstPage, std::size_t fileSize, MdbHeaderInfo& info);

class CMdbDatabase {
 public:
  static MdbOpenResult Open(const std::string& path);
  ~CMdbDatabase();
  CMdbDatabase(const CMdbDatabase&) = delete;
  CMdbDatabase& operator=(const CMdbDatabase&) = delete;

  const std::vector<FileTableEntry>& GetTables() const { return tables_; }
  // Linked tables are listed apart: their rows live in other files.
  const std::vector<MdbLinkedTable>& GetLinkedTables() const { return linked_; }
  // Columns only, without reading a row.
  MdbTableResult ReadColumns(std::string_view tableName) const;
  // The whole table (exact name, else ignoring ASCII case).
  MdbTableResult ReadTable(std::string_view tableName) const;
  // The table row by row; nullptr with a message when it cannot be read.
  std::unique_ptr<CMdbTableRows> OpenTableRows(std::string_view tableName, std::string& error) const;
  const MdbHeaderInfo& GetHeaderInfo() const { return header_; }

 private:
  CMdbDatabase() = default;
  MdbTableResult Read(std::string_view tableName, bool rows) const;
  // The index of the table of that name (exact, else ignoring ASCII case); the table count when none.
  std::size_t FindTable(std::string_view tableName) const;

  struct CatalogEntry;
  std::string ReadCatalog();

  void* handle_ = nullptr;  // MdbHandle
  MdbHeaderInfo header_;
  std::vector<FileTableEntry> tables_;
  std::vector<MdbLinkedTable> linked_;
  std::vector<std::unique_ptr<CatalogEntry>> entries_;  // libmdb's entry per table
};

}  // namespace tavrin
