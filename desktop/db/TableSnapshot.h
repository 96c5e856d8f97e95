#pragma once
// Every row of a table as the source holds it, read before the table is
// changed: to be written back when a change cannot be undone by the source,
// and to check afterwards that the table holds exactly those rows again.
//
// Values are kept in the form that goes back unchanged: floating-point
// numbers as doubles, binary values as bytes, everything else (numbers,
// texts, dates and times) as the text the driver gives, which it takes back
// for a column of the same type.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tavrin {

struct SnapshotColumn {
  std::string name;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN size = 0;
  SQLSMALLINT decimals = 0;
  SQLSMALLINT cType = SQL_C_CHAR;  // how the value is read and written back
};

struct SnapshotValue {
  bool isNull = true;
  std::string bytes;
  bool operator==(const SnapshotValue&) const = default;
  auto operator<=>(const SnapshotValue&) const = default;
};

using SnapshotRow = std::vector<SnapshotValue>;

class CTableSnapshot {
 public:
  // Reads every row of the query (a select-all of one table). False with
  // the driver's report in errorText; the snapshot is then empty.
  bool Read(SQLHDBC connection, const std::string& selectSql, std::string& errorText);

  // Adds every kept row with the statement (an INSERT naming the columns
  // in the snapshot's order, one parameter each). False at the first row
  // the source refuses, with the row's number and the driver's report.
  bool WriteBack(SQLHDBC connection, const std::string& insertSql, std::string& errorText) const;

  // True when both hold the same columns and the same rows, in any order.
  bool SameRows(const CTableSnapshot& other) const;

  // The kept rows as comma-separated text (a header line of the column
  // names, RFC 4180 quoting, NULL as an empty field, binary values as hex),
  // for a copy the user keeps when the rows cannot go back into the table.
  std::string AsCsv() const;

  const std::vector<SnapshotColumn>& Columns() const { return columns_; }
  size_t RowCount() const { return rows_.size(); }
  // Whether the last failure was the link to the source breaking.
  bool LinkLost() const { return linkLost_; }

 private:
  std::vector<SnapshotColumn> columns_;
  std::vector<SnapshotRow> rows_;
  mutable bool linkLost_ = false;
};

}  // namespace tavrin
