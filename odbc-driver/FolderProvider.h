#pragma once
// A folder of dBase tables and/or text tables.
#include "odbc-driver/CsvFormat.h"
#include "odbc-driver/TableProvider.h"

namespace tavrin {

class CFolderProvider : public CTableProvider {
 public:
  // Lists the folder: .dbf files when `dbase`, .txt and .csv files when `text`.
  static std::unique_ptr<CFolderProvider> Open(const std::string& folder, bool dbase, bool text, std::string& error);
  std::string KindName() const override { return dbase_ && !text_ ? "dBase" : !dbase_ && text_ ? "Text" : "Desktop"; }
  const std::vector<TableEntry>& GetTables() const override { return tables_; }
  std::unique_ptr<CTableSource> OpenTable(const TableEntry& table, std::string& error) override;
  bool DescribeTable(const TableEntry& table, std::vector<SourceColumn>& columns, std::string& error) override;
  std::unique_ptr<CPendingWrite> PrepareWrite(const TableEntry& table, CTableSource& rows, std::string& error) override;

 private:
  // The text format of a text table: from its extension and schema.ini.
  TextFormat TextFormatFor(const TableEntry& table) const;
  std::string folder_;
  bool dbase_ = false, text_ = false;
  std::vector<TableEntry> tables_;
};

}  // namespace tavrin
