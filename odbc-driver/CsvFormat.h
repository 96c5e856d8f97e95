#pragma once
// Delimited and fixed-width text tables (RFC 4180 quoting), read from memory.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/TableSource.h"

namespace tavrin {

struct TextColumnSpec {
  std::string name;
  std::string declaredType;  // empty: inferred from the data
  int width = 0;             // fixed-width files
};

struct TextFormat {
  enum Layout { Delimited, FixedLength };
  Layout layout = Delimited;
  char delimiter = ',';
  bool sniffDelimiter = false;  // choose among , ; TAB | from the first lines
  bool header = true;
  int codePage = 0;             // 0: UTF-8 when valid (or with a byte-order mark), else 1252
  std::vector<TextColumnSpec> columns;  // from schema.ini; may be empty
};

// The delimiter among comma, semicolon, tab and bar that splits the first
// lines most consistently.
char SniffDelimiter(std::string_view text);

class CCsvTableSource : public CTableSource {
 public:
  CCsvTableSource(std::string_view data, TextFormat format, std::shared_ptr<const void> keepAlive = nullptr);
  // Decodes the text, reads the header and infers column types (one pass).
  bool Open();
  const std::vector<SourceColumn>& GetColumns() const override { return columns_; }
  bool NextRow(std::vector<CellValue>& row) override;
  const std::string& GetError() const override { return error_; }
  // The format as Open resolved it: the delimiter found and the code page
  // the text was read in (65001 for UTF-8).
  const TextFormat& ResolvedFormat() const { return format_; }
  // Called now and then, while the rows are read, with the offset of the
  // file up to which they have been read (only when the text is read in
  // place, not converted), so that its owner can release that memory.
  void SetProgressHook(std::function<void(std::size_t)> hook) { progress_ = std::move(hook); }

 private:
  // Splits the next record into fields_; false at the end or on an error.
  bool NextRecord();
  void ConvertField(std::size_t column, const std::string& text, CellValue& value) const;

  std::string_view raw_;
  TextFormat format_;
  std::shared_ptr<const void> keepAlive_;
  std::string decoded_;     // holds the text when it had to be converted
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t dataStart_ = 0;
  std::size_t dataStartLine_ = 1;
  std::vector<std::string> fields_;
  std::vector<SourceColumn> columns_;
  std::vector<int> families_;
  std::string error_;
  std::function<void(std::size_t)> progress_;
  std::size_t reported_ = 0;  // where the progress hook was last told
  void ReportProgress();
};

}  // namespace tavrin
