#pragma once
// A table read from an outside file: first its columns with their declared
// SQL types, then its rows until none is left. Every file kind (dBase, text,
// and any later one) delivers its tables through this pull interface; the
// engine creates the SQL table from the columns and inserts the rows.
#include <memory>
#include <string>
#include <vector>

#include "odbc-driver/CellValue.h"

namespace tavrin {

struct SourceColumn {
  std::string name;
  // Declared type as the engine stores it and the driver reports it, e.g.
  // "VARCHAR(20)", "NUMERIC(10,2)", "INTEGER", "DATE", "LONGVARCHAR".
  std::string declaredType;
};

class CTableSource {
 public:
  virtual ~CTableSource() = default;
  virtual const std::vector<SourceColumn>& GetColumns() const = 0;
  // Fills `row` (one value per column) and returns true, or returns false at
  // the end of the table or on a broken file; GetError() tells which.
  virtual bool NextRow(std::vector<CellValue>& row) = 0;
  // Empty while the file is sound; otherwise a message for the user.
  virtual const std::string& GetError() const = 0;
  // Something the user should know about rows already delivered (e.g. a
  // missing memo file left memo fields empty); empty when there is nothing.
  virtual const std::string& GetWarning() const {
    static const std::string kNone;
    return kNone;
  }
};

}  // namespace tavrin
