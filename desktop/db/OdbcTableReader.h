#pragma once
// The ODBC result set with bound column buffers, building the record image
// of a row in the handheld table-database layout: an offset table (one
// big-endian 16-bit offset per supported column) followed by the values in
// column order. Texts are Windows-1252 in the record.
//
// Every value arrives whole: a text column is bound at the size its
// description gives (a small buffer the driver fills cheaply) and a longer
// value is fetched in pieces; a row the driver cannot deliver as bound is
// read value by value, and a value that still cannot be read is written as
// the field's empty value and noted. Integer columns are fetched as 64-bit
// numbers, so a value beyond its column's declared type is seen rather than
// stored as another number.
#include <sql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/OdbcResultSet.h"

namespace tavrin {

// Longest text a record takes, in characters.
inline constexpr int32_t kRecordTextLimit = 32765;
// Packed dates hold these years.
inline constexpr int kFirstPackedYear = 1904;
inline constexpr int kLastPackedYear = 2031;

// Appends a text value of a record: carriage returns removed, each tab made
// five spaces, converted from UTF-8 to Windows-1252, cut to
// kRecordTextLimit characters, then a zero byte. True when characters were
// cut off.
bool AppendRecordText(std::vector<uint8_t>& record, const char* text, size_t length);

class COdbcTableReader : public COdbcResultSet {
 public:
  explicit COdbcTableReader(CAppContext& context);
  ~COdbcTableReader() override;

  int Open(SQLHDBC connection, const std::string& query) override;
  void Close() override;

  // Binds a buffer to every supported column.
  void BeginRecords() override;
  // Fetches row (from 0) and builds its record into record. Returns the
  // record length; 0 (and an empty record) when the row is not below the row
  // count, cannot be fetched at all, or BeginRecords has not bound the
  // columns.
  uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) override;
  // Unbinds the columns and frees the buffers.
  void EndRecords() override;
  const RecordNotes& LastRecordNotes() const override { return notes_; }
  // An integer column whose values (seen since Open) do not all fit its
  // field gets the first of 8-bit, 16-bit, 32-bit (signed, then unsigned),
  // double (exact to 2^53; not in edition 2) and the number as text that
  // holds them all.
  bool WidenColumnsToFit() override;

  // The widened type of a column once WidenColumnsToFit changed it.
  int16_t GetColumnType(int16_t column) override;

  int16_t GetSupportedCount() const { return supportedCount; }

 private:
  struct BoundColumn {
    int16_t type = 0;       // the bound type of the column (0: left out)
    SQLSMALLINT cType = 0;  // what the driver is asked for
    size_t offset = 0;      // of its buffer in buffers_
    size_t size = 0;        // bytes of its buffer
    SQLLEN indicator = 0;
    // The value of this row could not be read: the field's empty value.
    bool failed = false;
    // text holds the whole value (fetched in pieces).
    bool whole = false;
    std::string text;
  };
  struct ValueRange {
    bool seen = false;
    int64_t low = 0;
    int64_t high = 0;
  };

  void BindColumns();
  // Fetches row again with nothing bound and asks for each value on its own.
  bool ReadRowValueByValue(int32_t row);
  // Reads the whole text of a column of the current row into column.text;
  // false with the driver's reason when it cannot be read.
  bool ReadWholeText(size_t number, BoundColumn& column, std::string& reason);
  void NoteUnreadable(size_t column, const std::string& reason);
  void AppendValue(std::vector<uint8_t>& record, size_t column);

  std::vector<BoundColumn> columns_;
  std::vector<char> buffers_;
  std::vector<ValueRange> ranges_;
  std::vector<int16_t> widened_;  // 0: as described
  RecordNotes notes_;
  int16_t supportedCount = 0;
  int16_t boundColumnCount = 0;
  bool bound_ = false;
  // The driver answers SQLGetData on a bound column (SQL_GD_BOUND).
  bool getDataOnBound_ = false;
};

}  // namespace tavrin
