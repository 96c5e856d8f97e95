#pragma once
// An Excel 97-2003 (BIFF8) or Excel 5/95 (BIFF5) workbook read from memory:
// its worksheets and workbook-level named cell ranges as tables. Opening
// reads only the workbook globals; a sheet's cells are read when one of its
// tables is asked for. Nothing throws: failures come back as messages.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/formats/TableModel.h"
#include "odbc-driver/formats/xls/XlsNumberFormats.h"

namespace tavrin {

// One cell as the file holds it.
struct XlsCell {
  enum class Kind : std::uint8_t { Number, Text, Bool, Error };
  std::uint32_t row = 0;
  std::uint16_t col = 0;
  Kind kind = Kind::Number;
  XlsDateKind dateKind = XlsDateKind::None;  // for numbers: what their format shows
  double number = 0.0;                       // numbers; 0 or 1 for booleans; the error code for errors
  std::string text;                          // texts, UTF-8
};

struct XlsSheetInfo {
  std::string name;  // UTF-8, as the sheet tab shows it
  std::uint32_t offset = 0;
  bool hidden = false;
};

struct XlsNamedRange {
  std::string name;
  std::size_t sheet = 0;  // index into GetSheets()
  std::uint32_t firstRow = 0, lastRow = 0;
  std::uint16_t firstCol = 0, lastCol = 0;
};

struct XlsCellsResult {
  std::vector<XlsCell> cells;  // sorted by row, then column; one per position
  std::string error;
};

struct XlsTableResult {
  FileTable table;
  std::string error;
};

class CXlsWorkbook;
class CXlsTableRows;
class CMappedFile;
struct XlsOpenResult {
  std::unique_ptr<CXlsWorkbook> workbook;
  std::string error;  // a message for the user when workbook is null
};

class CXlsWorkbook {
 public:
  // `file` is the whole .xls file; the workbook keeps its own copy of what it needs.
  static XlsOpenResult Open(std::string_view file);
  static XlsOpenResult OpenFile(const std::string& path);
  // Gives back the memory of a mapped file's pages (they are read again if touched).
  void ReleaseStreamPages() const;

  // Worksheets as "Name$" (system tables), then the named ranges (tables).
  const std::vector<FileTableEntry>& GetTables() const { return tables_; }
  // The table of that name (exact, else ignoring ASCII case).
  XlsTableResult ReadTable(std::string_view tableName) const;

  int GetBiffVersion() const { return biffVersion_; }  // 5 or 8
  bool Uses1904DateSystem() const { return dateSystem1904_; }
  const std::vector<XlsSheetInfo>& GetSheets() const { return sheets_; }
  const std::vector<XlsNamedRange>& GetNamedRanges() const { return names_; }
  XlsCellsResult ReadSheetCells(std::size_t sheet) const;
  // The table of that name delivered row by row (the workbook must outlive
  // it); nullptr with a message when there is no such table or its sheet
  // is damaged.
  std::unique_ptr<CXlsTableRows> OpenTableRows(std::string_view tableName, std::string& error) const;

 private:
  CXlsWorkbook() = default;
  static XlsOpenResult Open(std::string_view file, std::shared_ptr<CMappedFile> mapping);
  std::string ParseGlobals();
  XlsDateKind DateKindOfXf(unsigned xf) const;

  std::string ownedStream_;                // the stream when copied out of the container
  std::shared_ptr<CMappedFile> mapping_;   // the file when the stream is read in place
  std::string_view stream_;
  int biffVersion_ = 8;
  bool dateSystem1904_ = false;
  unsigned codePage_ = 1252;
  std::vector<XlsDateKind> xfDateKinds_;
  std::vector<XlsSheetInfo> sheets_;
  std::vector<XlsNamedRange> names_;
  std::vector<FileTableEntry> tables_;
};

}  // namespace tavrin
