#pragma once
// The one interface every table is read through: a rectangular result with
// typed columns, random access to rows, a display text for every cell and the
// record image of a row in the handheld table-database layout. The ODBC
// result set, the spreadsheet sheet reader and the handheld database file all
// implement it; the preview grid, the generation and the restore read rows
// only through it.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// What building one record met that the user is told of once the file is
// written. Columns are counted from 0 over all the reader's columns.
struct RecordNotes {
  // Texts longer than a record takes, cut to that length.
  std::vector<int16_t> cutTexts;
  // Values the driver could not deliver, written as the field's empty
  // value, with the driver's reason.
  struct Unreadable {
    int16_t column;
    std::string reason;
  };
  std::vector<Unreadable> unreadable;
  // Dates outside the years the handheld's packed date holds, written as the
  // empty date.
  std::vector<int16_t> datesOutOfRange;

  bool Empty() const { return cutTexts.empty() && unreadable.empty() && datesOutOfRange.empty(); }
  void Clear() {
    cutTexts.clear();
    unreadable.clear();
    datesOutOfRange.clear();
  }
};

class CTableReader {
 public:
  virtual ~CTableReader() = default;

  // Number of columns; 0 while nothing is open.
  virtual int16_t GetColumnCount() = 0;
  // Number of rows; 0 while nothing is open.
  virtual int32_t GetRowCount() = 0;
  // Name of a column (UTF-8), columns counted from 0.
  virtual std::string GetColumnName(int16_t column) = 0;
  // Bound C type code of the column; 0 = unsupported (left out of records).
  virtual int16_t GetColumnType(int16_t column) = 0;
  // Column size as the source describes it, at most 32766.
  virtual int16_t GetColumnSize(int16_t column) = 0;
  // Decimal digits as the source describes them.
  virtual int16_t GetColumnDecimals(int16_t column) = 0;
  // Display text (UTF-8) of one cell. Readers that need the row made current
  // first ignore the row and read the current one.
  virtual std::string GetValueText(int32_t row, int16_t column) = 0;
  // Record image of a row in the table-database layout, into record (which
  // is replaced). Returns its length; 0 and an empty record when the row
  // cannot be read.
  virtual uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) = 0;
  // Makes a row current; rows counted from 0.
  virtual bool SelectRow(int32_t /*row*/) { return true; }
  // Prepares for a run of BuildRecord calls / ends it.
  virtual void BeginRecords() {}
  virtual void EndRecords() {}
  // What the last BuildRecord met (nothing for readers whose values always
  // fit).
  virtual const RecordNotes& LastRecordNotes() const {
    static const RecordNotes kNone;
    return kNone;
  }
  // After a run of records: gives every column whose values did not all fit
  // its field the next field type that holds them all. True when a column
  // changed: the records of the run are then void and the run is made again
  // (with the new field table).
  virtual bool WidenColumnsToFit() { return false; }
};

}  // namespace tavrin
