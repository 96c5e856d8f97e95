/*
 * Serves Access databases and Excel workbooks as tables that can be read but not changed. Each
 * opening function has the format's reader open the file, then hands that reader to a provider,
 * which builds its table list once, at construction. Opening a table asks the reader for a row
 * reader by table name and wraps it in a shared template that converts one row of cells per pull.
 * Neither provider overrides PrepareWrite, so a write gets the base class's refusal, worded with
 * KindName.
 */
#include "odbc-driver/formats/FileTableProviders.h"

#include "odbc-driver/formats/mdb/MdbDatabase.h"
#include "odbc-driver/formats/xls/XlsTableBuilder.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"

namespace tavrin {
namespace {

// A file cell as the engine stores it; texts and bytes are moved out.
void ToCellValue(FileCell& cell, FileSqlType type, CellValue& value) {
  // The column's type matters only for dates, which become text in the form that type calls for.
  // Binary and text cells set kind and bytes directly so that the string is moved, not copied; the
  // cell's text must not be relied on afterwards.
  switch (cell.kind) {
    case FileCell::Kind::Null: value.SetNull(); break;
    case FileCell::Kind::Integer:
    case FileCell::Kind::Bool: value.SetInteger(cell.integer); break;
    case FileCell::Kind::Number: value.SetReal(cell.number); break;
    case FileCell::Kind::DateTime: value.SetText(FormatFileDateTime(cell.dateTime, type)); break;
    case FileCell::Kind::Binary: value.kind = CellValue::Blob, value.bytes = std::move(cell.text); break;
    default: value.kind = CellValue::Text, value.bytes = std::move(cell.text); break;  // texts and exact decimals
  }
}

std::vector<SourceColumn> SourceColumnsOf(const std::vector<FileColumn>& columns) {
  std::vector<SourceColumn> out;
  for (const auto& c : columns) out.push_back({c.name, DeclaredType(c)});
  return out;
}

// A table's rows as its file's reader gives them, one row at a time
// (CXlsTableRows, CMdbTableRows).
template <typename Rows>
class CFileRowsSource : public CTableSource {
 public:
  explicit CFileRowsSource(std::unique_ptr<Rows> rows)
      : rows_(std::move(rows)), columns_(SourceColumnsOf(rows_->Columns())) {}
  const std::vector<SourceColumn>& GetColumns() const override { return columns_; }
  const std::string& GetError() const override { return rows_->Error(); }
  bool NextRow(std::vector<CellValue>& row) override {
    // False stands for both the end of the table and a failure; the caller tells them apart
    // through GetError, which passes on the reader's own message.
    if (!rows_->Next(cells_)) return false;
    row.resize(cells_.size());
    // Cells are matched to columns by position, so a row must not hold more cells than the reader
    // has columns.
    for (std::size_t i = 0; i < cells_.size(); ++i) ToCellValue(cells_[i], rows_->Columns()[i].type, row[i]);
    return true;
  }

 private:
  // Must stay declared before columns_: members are initialised in this order, and columns_ is
  // computed from rows_ after the constructor's argument has been moved from.
  std::unique_ptr<Rows> rows_;
  std::vector<SourceColumn> columns_;
  std::vector<FileCell> cells_;
};

std::vector<TableEntry> EntriesOf(const std::vector<FileTableEntry>& tables, const std::string& path) {
  std::vector<TableEntry> out;
  for (const auto& t : tables) {
    TableEntry e;
    e.name = t.name;
    // Any kind other than a system table is reported as a plain table. The entry's writable flag
    // keeps its default, false.
    e.tableType = t.kind == FileTableKind::SystemTable ? "SYSTEM TABLE" : "TABLE";
    e.path = path;
    out.push_back(std::move(e));
  }
  return out;
}

class CXlsProvider : public CTableProvider {
 public:
  CXlsProvider(std::unique_ptr<CXlsWorkbook> book, const std::string& path)
      : book_(std::move(book)), tables_(EntriesOf(book_->GetTables(), path)) {}
  std::string KindName() const override { return "Excel"; }
  const std::vector<TableEntry>& GetTables() const override { return tables_; }
  std::unique_ptr<CTableSource> OpenTable(const TableEntry& table, std::string& error) override {
    std::unique_ptr<CXlsTableRows> rows = book_->OpenTableRows(table.name, error);
    if (!rows) return nullptr;
    return std::make_unique<CFileRowsSource<CXlsTableRows>>(std::move(rows));
  }

 private:
  // Declared ahead of tables_, whose initialiser calls into the workbook.
  std::unique_ptr<CXlsWorkbook> book_;
  std::vector<TableEntry> tables_;
};

// Names and paths from the file, safe to show: control characters replaced.
std::string Shown(std::string_view text) {
  // The limit counts bytes, not characters. The unsigned cast below keeps bytes from 0x80 up, as
  // in UTF-8 names, from comparing as negative and turning into question marks.
  std::string out(text.substr(0, 260));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// Tells which tables are links to tables elsewhere, and where they live.
std::string LinkedTablesNotice(const std::vector<MdbLinkedTable>& linked, bool ownTables, const std::string& path) {
  if (linked.empty()) return {};
  std::string text = ownTables ? "Some tables of the Access database '" + Shown(path) +
                                     "' are links to tables in other files and are not listed: "
                               : "The Access database '" + Shown(path) +
                                     "' has no tables of its own: its tables are links to tables in other files: ";
  // Caps the message length: with 13 links, ten are named and the text ends in "and 3 more"; with
  // exactly ten, nothing is added.
  constexpr std::size_t kListed = 10;
  for (std::size_t i = 0; i < linked.size() && i < kListed; ++i) {
    const MdbLinkedTable& t = linked[i];
    text += (i ? ", " : "") + Shown(t.name);
    // The name in the other file is given only when it differs from the local one.
    if (!t.foreignName.empty() && t.foreignName != t.name) text += " (table " + Shown(t.foreignName) + ")";
    text += " (in " + Shown(t.location) + ")";
  }
  if (linked.size() > kListed) text += " and " + std::to_string(linked.size() - kListed) + " more";
  return text + ". Open those files to read the tables.";
}

class CMdbProvider : public CTableProvider {
 public:
  CMdbProvider(std::unique_ptr<CMdbDatabase> db, const std::string& path)
      : db_(std::move(db)),
        tables_(EntriesOf(db_->GetTables(), path)),
        notice_(LinkedTablesNotice(db_->GetLinkedTables(), !tables_.empty(), path)) {}
  std::string KindName() const override { return "Access"; }
  const std::vector<TableEntry>& GetTables() const override { return tables_; }
  std::string Notice() const override { return notice_; }
  std::unique_ptr<CTableSource> OpenTable(const TableEntry& table, std::string& error) override {
    std::unique_ptr<CMdbTableRows> rows = db_->OpenTableRows(table.name, error);
    if (!rows) return nullptr;
    return std::make_unique<CFileRowsSource<CMdbTableRows>>(std::move(rows));
  }
  // From the table's definition in the catalog, without reading a row.
  bool DescribeTable(const TableEntry& table, std::vector<SourceColumn>& columns, std::string& error) override {
    // On failure the caller's columns are left as they were.
    MdbTableResult r = db_->ReadColumns(table.name);
    if (!r.error.empty()) {
      error = r.error;
      return false;
    }
    columns.clear();
    // Uses the same DeclaredType as SourceColumnsOf, so a described table and an opened one
    // declare a given column alike.
    for (const auto& c : r.table.columns) columns.push_back({c.name, DeclaredType(c)});
    return true;
  }

 private:
  // The order of these three members matters: tables_ is built from db_, and notice_ needs both,
  // since its wording depends on whether tables_ is empty.
  std::unique_ptr<CMdbDatabase> db_;
  std::vector<TableEntry> tables_;
  std::string notice_;
};

// A connect failure names the file (the readers' messages may not).
std::string Named(const std::string& path, const std::string& message) {
  // Avoids naming the file twice. An empty path is found in any message, so the message then comes
  // back unchanged.
  if (message.find(path) != std::string::npos) return message;
  return "could not open the file '" + path + "': " + message;
}

}  // namespace

std::unique_ptr<CTableProvider> OpenXlsTableProvider(const std::string& path, std::string& error) {
  XlsOpenResult r = CXlsWorkbook::OpenFile(path);
  if (!r.workbook) {
    error = Named(path, r.error);
    return nullptr;
  }
  return std::make_unique<CXlsProvider>(std::move(r.workbook), path);
}

std::unique_ptr<CTableProvider> OpenMdbTableProvider(const std::string& path, std::string& error) {
  MdbOpenResult r = CMdbDatabase::Open(path);
  // A null database is what marks failure here, not the error text.
  if (!r.database) {
    error = Named(path, r.error);
    return nullptr;
  }
  return std::make_unique<CMdbProvider>(std::move(r.database), path);
}

}  // namespace tavrin
