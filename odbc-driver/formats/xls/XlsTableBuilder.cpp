/*
 * Turns sheet cells into a table with named, typed columns whose rows are handed out one at a
 * time. Open reads the cells through one cursor to find the range, the header cells and a mask of
 * value classes per column, and through a second cursor when a text column also holds numbers or
 * dates to be measured. Next then opens a cursor of its own at the first call and gathers cells
 * into rows, converting each by the type Open settled on. The factory must therefore give the same
 * cells each time, in strict row and column order, because Next looks one cell ahead. Both stages
 * format through TextOf, so the measured lengths match the delivered texts.
 */
#include "odbc-driver/formats/xls/XlsTableBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "odbc-driver/formats/FileDates.h"

namespace tavrin {
namespace {

// Days since 1970-01-01 of the day that serial 0 stands for.
constexpr std::int64_t kBase1904 = -24107;     // 1904-01-01
// Serial 59 gives -25509, which is 1900-02-28, and serial 61 with the late base gives -25508,
// which is 1900-03-01.
constexpr std::int64_t kBase1900 = -25568;     // 1899-12-31: serial 1 is 1900-01-01
constexpr std::int64_t kBase1900Late = -25569;  // from serial 61 on, past the phantom 1900-02-29

// The numeric value of a class is its bit position in the column masks, so the classes must stay
// below the width of an unsigned.
enum class ValueClass : std::uint8_t { Number, Date, Time, DateTime, Elapsed, Text, Bool };

// Number is bit 1, Date 2 and Text 32, so a column holding both numbers and texts has the mask 33.
constexpr unsigned Bit(ValueClass c) { return 1u << static_cast<unsigned>(c); }
constexpr unsigned kDateClasses = Bit(ValueClass::Date) | Bit(ValueClass::Time) | Bit(ValueClass::DateTime);
// Classes whose text (for a text column) needs formatting of a number.
constexpr unsigned kFormattedClasses = kDateClasses | Bit(ValueClass::Number) | Bit(ValueClass::Elapsed);

// What a cell holds. A number shown as a date whose value carries a time of
// day, or shown as a time whose value carries whole days, is a date and
// time: typing it by its format alone would drop part of the value.
ValueClass ClassOf(const XlsCell& cell) {
  // Error cells would fall through to the number branch, so callers filter them out first.
  switch (cell.kind) {
    case XlsCell::Kind::Text: return ValueClass::Text;
    case XlsCell::Kind::Bool: return ValueClass::Bool;
    default: break;
  }
  switch (cell.dateKind) {
    // 45000 stays a Date, while 45000.25 under the same format becomes a DateTime.
    case XlsDateKind::Date: return cell.number != std::floor(cell.number) ? ValueClass::DateTime : ValueClass::Date;
    // 0.25 is a Time, but 1.25 holds a whole day that a Time value would lose.
    case XlsDateKind::Time: return cell.number >= 1 ? ValueClass::DateTime : ValueClass::Time;
    case XlsDateKind::DateTime: return ValueClass::DateTime;
    case XlsDateKind::Elapsed: return ValueClass::Elapsed;
    default: return ValueClass::Number;
  }
}

// Meant for the three date classes alone; whatever is neither Date nor Time comes out as
// Timestamp.
FileSqlType DateTypeOf(ValueClass c) {
  return c == ValueClass::Date ? FileSqlType::Date : c == ValueClass::Time ? FileSqlType::Time : FileSqlType::Timestamp;
}

// Counts characters, not bytes, by passing over the continuation bytes (10xxxxxx): the two bytes
// C3 A9 count as one.
std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A cell's value as text, as a text column shows it.
std::string TextOf(const XlsCell& cell, bool dateSystem1904) {
  const ValueClass valueClass = ClassOf(cell);
  switch (valueClass) {
    case ValueClass::Text: return cell.text;
    case ValueClass::Bool: return cell.number != 0 ? "TRUE" : "FALSE";
    case ValueClass::Number: return XlsNumberText(cell.number);
    case ValueClass::Elapsed: return XlsElapsedText(cell.number);
    default: {
      FileDateTime dt;
      // A serial that is no valid date, such as -1, still shows as its number, so a text column
      // loses nothing.
      if (!XlsSerialToDateTime(cell.number, dateSystem1904, dt)) return XlsNumberText(cell.number);
      return FormatFileDateTime(dt, DateTypeOf(valueClass));
    }
  }
}

// A cell's length as a text column holds it, without formatting texts.
std::size_t TextLengthOf(const XlsCell& cell, bool dateSystem1904) {
  // Must agree with TextOf, since the result becomes the column size: 4 for TRUE, 5 for FALSE.
  switch (ClassOf(cell)) {
    case ValueClass::Text: return Utf8Length(cell.text);
    case ValueClass::Bool: return cell.number != 0 ? 4 : 5;
    default: return TextOf(cell, dateSystem1904).size();  // digits, signs and separators: ASCII
  }
}

// The column's type from the classes of its data cells.
void TypeColumn(FileColumn& column, unsigned classes, std::size_t longest) {
  // True when the column holds that class and no other; an empty mask matches none.
  auto only = [&](ValueClass c) { return classes == Bit(c); };
  if (only(ValueClass::Number)) {
    column.type = FileSqlType::Double;
  } else if (only(ValueClass::Bool)) {
    column.type = FileSqlType::Bit;
  } else if (classes != 0 && (classes & ~kDateClasses) == 0) {
    // Mixed date classes widen to Timestamp, the one type that keeps both parts. A lone Elapsed
    // class never gets here, as a span may exceed a day, and becomes text.
    column.type = only(ValueClass::Date)   ? FileSqlType::Date
                  : only(ValueClass::Time) ? FileSqlType::Time
                                           : FileSqlType::Timestamp;
  } else {
    // Also the case for a column without data cells and for mixtures such as numbers with yes/no
    // values. A longest text of 255 still fits Varchar; 256 makes it LongVarchar with size 256.
    column.type = longest > 255 ? FileSqlType::LongVarchar : FileSqlType::Varchar;
    column.size = longest > 255 ? static_cast<int>(longest) : 255;
  }
}

// The header texts as column names; an empty or repeated one becomes F<n>.
void NameColumns(std::vector<FileColumn>& columns, const std::vector<std::optional<XlsCell>>& header,
                 bool dateSystem1904) {
  std::set<std::string> taken;
  // Names are compared without regard to ASCII case; other letters must match exactly.
  auto upper = [](std::string s) {
    for (auto& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return s;
  };
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::string name;
    if (header[c] && header[c]->kind != XlsCell::Kind::Error) name = TextOf(*header[c], dateSystem1904);
    if (name.empty() || taken.count(upper(name))) {
      // The number starts at the column's one-based position and rises until free: if the first
      // column is named "f2", an empty second header becomes F3. The search ends because the set
      // of taken names is finite.
      for (std::size_t n = c + 1;; ++n) {
        name.assign(1, 'F');
        name += std::to_string(n);
        if (!taken.count(upper(name))) break;
      }
    }
    taken.insert(upper(name));
    columns[c].name = name;
  }
}

// What the first reading of the cells finds, per sheet column (0-255).
struct ColumnScan {
  // All three are indexed by sheet column, not by position in the table, since the range is not
  // known until the scan ends.
  unsigned classes[256] = {};
  std::size_t longestText[256] = {};  // of text and yes/no cells
  std::vector<std::optional<XlsCell>> header = std::vector<std::optional<XlsCell>>(256);
};

// Strict order: two cells at the same position are not Before each other, so Open refuses
// duplicates as well as cells out of order.
bool Before(const XlsCell& a, const XlsCell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; }

}  // namespace

bool XlsSerialToDateTime(double serial, bool dateSystem1904, FileDateTime& out) {
  if (!(serial >= 0)) return false;  // negative serials are no dates (and NaN)
  // The 1904 system has one base. The 1900 system changes its base at 61 to step over the day that
  // never existed.
  std::int64_t base = dateSystem1904 ? kBase1904 : serial >= 61 ? kBase1900Late : kBase1900;
  return FileDateTimeFromSerial(serial, base, out);
}

std::string XlsNumberText(double value) {
  char buf[40];
  // Fifteen digits hide binary rounding noise: the sum of 0.1 and 0.2 prints as 0.3.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

std::string XlsElapsedText(double days) {
  // Whole seconds, rounded as the sheet shows them; beyond any sensible span, the number.
  if (!(days >= 0) || days > 1e9) return XlsNumberText(days);
  // Rounding comes before the split so that a carry reaches minutes and hours: 59.7 seconds become
  // 60 and print as 0:01:00.
  const auto seconds = static_cast<long long>(std::llround(days * 86400.0));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

// Error cells count too. Without cells the result keeps its empty flag set.
XlsCellRange UsedRange(const std::vector<XlsCell>& cells) {
  XlsCellRange range;
  for (const auto& cell : cells) {
    if (range.empty) {
      range = {cell.row, cell.row, cell.col, cell.col, false};
      continue;
    }
    range.firstRow = std::min(range.firstRow, cell.row);
    range.lastRow = std::max(range.lastRow, cell.row);
    range.firstCol = std::min(range.firstCol, cell.col);
    range.lastCol = std::max(range.lastCol, cell.col);
  }
  return range;
}

std::unique_ptr<CXlsTableRows> CXlsTableRows::Open(CursorFactory open, const std::optional<Block>& block,
                                                   bool dateSystem1904, std::string& error, bool* unordered) {
  std::unique_ptr<CXlsTableRows> table(new CXlsTableRows());
  table->dateSystem1904_ = dateSystem1904;
  if (unordered) *unordered = false;

  // First reading: the used range, the header cells and the classes of the
  // data cells of each column. In row order the sheet's header row is the
  // row of its first cell.
  auto scan = std::make_unique<ColumnScan>();
  XlsCellRange used;
  std::uint32_t headerRow = block ? block->range.firstRow : 0;
  auto inBlock = [&](const XlsCell& cell) {
    return !block || (cell.row <= block->range.lastRow && cell.col >= block->range.firstCol &&
                      cell.col <= block->range.lastCol && cell.row >= block->range.firstRow);
  };
  {
    std::unique_ptr<CXlsCellCursor> cursor = open();
    XlsCell cell, previous;
    while (cursor->Next(cell)) {
      if (used.empty) {
        // The first cell fixes firstRow for good, because the order check below lets no earlier
        // row follow; the columns can still widen to either side.
        used = {cell.row, cell.row, cell.col, cell.col, false};
        if (!block) headerRow = cell.row;
      } else {
        if (!Before(previous, cell)) {
          if (unordered) *unordered = true;
          error = "the sheet's cells are not in row order";
          return nullptr;
        }
        used.lastRow = std::max(used.lastRow, cell.row);
        used.firstCol = std::min(used.firstCol, cell.col);
        used.lastCol = std::max(used.lastCol, cell.col);
      }
      // The used range above covers the whole sheet, while headers and classes come from the block
      // alone.
      if (inBlock(cell)) {
        if (cell.row == headerRow) {
          scan->header[cell.col] = cell;
        } else if (cell.kind != XlsCell::Kind::Error) {
          // Error cells in the data leave no class, so one failed formula does not turn a number
          // column into text.
          const ValueClass valueClass = ClassOf(cell);
          scan->classes[cell.col] |= Bit(valueClass);
          // Numbers and dates are not measured here, because formatting them is wasted work unless
          // the column turns out to be text.
          if (valueClass == ValueClass::Text || valueClass == ValueClass::Bool)
            scan->longestText[cell.col] = std::max(scan->longestText[cell.col], TextLengthOf(cell, dateSystem1904));
        }
      }
      previous = std::move(cell);
    }
    if (!cursor->Error().empty()) {
      error = cursor->Error();
      return nullptr;
    }
  }

  XlsCellRange& range = table->range_;
  if (!block) {
    range = used;
  } else if (!block->clipToUsedRange) {
    range = block->range;
  } else {
    const XlsCellRange& named = block->range;
    range.empty = false;
    range.firstRow = named.firstRow;
    range.firstCol = named.firstCol;
    // A block down to row 65535 on a sheet used to row 99 ends at 99. The outer max keeps the
    // range valid when the used cells end above it: first row 10 with last used row 4 gives 10, a
    // header without data.
    range.lastRow = used.empty ? named.firstRow : std::max(named.firstRow, std::min(named.lastRow, used.lastRow));
    range.lastCol = used.empty ? named.firstCol : std::max(named.firstCol, std::min(named.lastCol, used.lastCol));
  }
  table->empty_ = range.empty;
  if (range.empty) {
    // A table needs at least one column, so an empty range gives a single text column and no rows.
    table->columns_.push_back({"F1", FileSqlType::Varchar, 255, 0});
    return table;
  }
  const std::size_t width = static_cast<std::size_t>(range.lastCol - range.firstCol) + 1;
  auto inRange = [&](const XlsCell& cell) {
    // The header row is left out by the strict comparison, as its texts do not count towards the
    // column size.
    return cell.row > range.firstRow && cell.row <= range.lastRow && cell.col >= range.firstCol &&
           cell.col <= range.lastCol && cell.kind != XlsCell::Kind::Error;
  };

  // Columns that come out as text but hold numbers or dates need the length
  // of those as text: a second reading, only for them.
  std::vector<bool> formatted(256, false);
  bool anyFormatted = false;
  for (std::size_t c = range.firstCol; c <= range.lastCol; ++c) {
    const unsigned classes = scan->classes[c];
    FileColumn probe;
    // A length of 0 will do here: it affects only the choice between Varchar and LongVarchar, and
    // both count as text.
    TypeColumn(probe, classes, 0);
    const bool text = probe.type == FileSqlType::Varchar || probe.type == FileSqlType::LongVarchar;
    // A column with "n/a" and 12.5 qualifies; one with texts and yes/no values was fully measured
    // in the first reading.
    formatted[c] = text && (classes & kFormattedClasses);
    anyFormatted = anyFormatted || formatted[c];
  }
  if (anyFormatted) {
    std::unique_ptr<CXlsCellCursor> cursor = open();
    XlsCell cell;
    while (cursor->Next(cell))
      if (inRange(cell) && formatted[cell.col])
        scan->longestText[cell.col] = std::max(scan->longestText[cell.col], TextLengthOf(cell, dateSystem1904));
    if (!cursor->Error().empty()) {
      error = cursor->Error();
      return nullptr;
    }
  }

  table->columns_.resize(width);
  std::vector<std::optional<XlsCell>> header(width);
  for (std::size_t c = 0; c < width; ++c) {
    const std::size_t col = range.firstCol + c;
    if (range.firstRow == headerRow) header[c] = std::move(scan->header[col]);
    TypeColumn(table->columns_[c], scan->classes[col], scan->longestText[col]);
  }
  NameColumns(table->columns_, header, dateSystem1904);
  table->open_ = std::move(open);
  // Starting below the header makes Next discard the header cells as belonging to an earlier row.
  table->nextRow_ = range.firstRow + 1;
  return table;
}

bool CXlsTableRows::Finish() {
  cursor_.reset();
  if (finished_) {
    // The hook is moved out and cleared before it runs, so further calls of Next past the end
    // cannot run it again.
    auto hook = std::move(finished_);
    finished_ = nullptr;
    hook();
  }
  return false;
}

bool CXlsTableRows::Next(std::vector<FileCell>& row) {
  // The rows run to the end of the range, not to the last cell, so blank rows are delivered too.
  if (empty_ || nextRow_ > range_.lastRow || !error_.empty()) return Finish();
  if (!cursor_) cursor_ = open_();
  const std::size_t width = columns_.size();
  row.assign(width, FileCell());
  const std::uint32_t current = nextRow_++;
  for (;;) {
    if (!hasLookahead_) {
      if (!cursor_->Next(lookahead_)) {
        if (!cursor_->Error().empty()) {
          error_ = cursor_->Error();
          return false;
        }
        // This row is still delivered. Each later row asks the cursor again, so a cursor must keep
        // returning false once it has ended.
        break;  // the rest of the rows are empty
      }
      hasLookahead_ = true;
    }
    const XlsCell& cell = lookahead_;
    // The cell stays in the lookahead for its own row: with current 5 and a cell in row 8, rows 5
    // to 7 go out blank first.
    if (cell.row > current) break;
    // Marks the cell as used, yet it stays readable through the reference until the next round
    // overwrites it.
    hasLookahead_ = false;
    if (cell.row < current || cell.col < range_.firstCol || cell.col > range_.lastCol ||
        cell.kind == XlsCell::Kind::Error)
      continue;
    const std::size_t c = cell.col - range_.firstCol;
    FileCell& value = row[c];
    switch (columns_[c].type) {
      case FileSqlType::Double:
        // Open typed the column Double because all its data cells were numbers, so no check of the
        // cell's kind is needed.
        value.kind = FileCell::Kind::Number;
        value.number = cell.number;
        break;
      case FileSqlType::Bit:
        value.kind = FileCell::Kind::Bool;
        value.integer = cell.number != 0;
        break;
      case FileSqlType::Date:
      case FileSqlType::Time:
      case FileSqlType::Timestamp:
        // A serial outside the valid dates leaves the cell without a value.
        if (XlsSerialToDateTime(cell.number, dateSystem1904_, value.dateTime)) value.kind = FileCell::Kind::DateTime;
        break;
      default:
        value.kind = FileCell::Kind::Text;
        // The text can be moved out because this lookahead cell has already been given up.
        value.text = cell.kind == XlsCell::Kind::Text ? std::move(lookahead_.text) : TextOf(cell, dateSystem1904_);
        break;
    }
  }
  return true;
}

FileTable BuildXlsTable(const std::vector<XlsCell>& cells, const XlsCellRange& range, bool dateSystem1904) {
  FileTable table;
  if (range.empty) {
    table.columns.push_back({"F1", FileSqlType::Varchar, 255, 0});
    return table;
  }
  // The cursors share ownership of one copy of the cells, so each call of the factory starts
  // afresh without copying them again.
  auto shared = std::make_shared<const std::vector<XlsCell>>(cells);
  std::string error;
  auto rows = CXlsTableRows::Open([shared] { return std::make_unique<CXlsVectorCursor>(shared); },
                                  CXlsTableRows::Block{range, false}, dateSystem1904, error);
  if (!rows) return table;
  table.columns = rows->Columns();
  // Next assigns the whole row anew, so the vector can be moved into the table after each round
  // and used again.
  std::vector<FileCell> row;
  while (rows->Next(row)) table.rows.push_back(std::move(row));
  return table;
}

}  // namespace tavrin
