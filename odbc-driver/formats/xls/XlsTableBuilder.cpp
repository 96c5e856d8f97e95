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
constexpr std::int64_t kBase1900 = -25568;     // 1899-12-31: serial 1 is 1900-01-01
constexpr std::int64_t kBase1900Late = -25569;  // from serial 61 on, past the phantom 1900-02-29

enum class ValueClass { Number, Date, Time, DateTime, Text, Bool };

ValueClass ClassOf(const XlsCell& cell) {
  switch (cell.kind) {
    case XlsCell::Kind::Text: return ValueClass::Text;
    case XlsCell::Kind::Bool: return ValueClass::Bool;
    default: break;
  }
  switch (cell.dateKind) {
    case XlsDateKind::Date: return ValueClass::Date;
    case XlsDateKind::Time: return ValueClass::Time;
    case XlsDateKind::DateTime: return ValueClass::DateTime;
    default: return ValueClass::Number;
  }
}

FileSqlType DateTypeOf(ValueClass c) {
  return c == ValueClass::Date ? FileSqlType::Date : c == ValueClass::Time ? FileSqlType::Time : FileSqlType::Timestamp;
}

std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A cell's value as text, as a text column shows it.
std::string TextOf(const XlsCell& cell, bool dateSystem1904) {
  switch (ClassOf(cell)) {
    case ValueClass::Text: return cell.text;
    case ValueClass::Bool: return cell.number != 0 ? "TRUE" : "FALSE";
    case ValueClass::Number: return XlsNumberText(cell.number);
    default: {
      FileDateTime dt;
      if (!XlsSerialToDateTime(cell.number, dateSystem1904, dt)) return XlsNumberText(cell.number);
      return FormatFileDateTime(dt, DateTypeOf(ClassOf(cell)));
    }
  }
}

}  // namespace

bool XlsSerialToDateTime(double serial, bool dateSystem1904, FileDateTime& out) {
  if (!(serial >= 0)) return false;  // negative serials are no dates (and NaN)
  std::int64_t base = dateSystem1904 ? kBase1904 : serial >= 61 ? kBase1900Late : kBase1900;
  return FileDateTimeFromSerial(serial, base, out);
}

std::string XlsNumberText(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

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

FileTable BuildXlsTable(const std::vector<XlsCell>& cells, const XlsCellRange& range, bool dateSystem1904) {
  FileTable table;
  if (range.empty) {
    table.columns.push_back({"F1", FileSqlType::Varchar, 255, 0});
    return table;
  }
  const std::size_t width = static_cast<std::size_t>(range.lastCol - range.firstCol) + 1;
  const std::size_t height = static_cast<std::size_t>(range.lastRow - range.firstRow) + 1;

  // The cells of the block, by position (null where the sheet has none).
  std::vector<const XlsCell*> header(width, nullptr);
  std::vector<std::vector<const XlsCell*>> data(height - 1, std::vector<const XlsCell*>(width, nullptr));
  auto first = std::lower_bound(cells.begin(), cells.end(), range.firstRow,
                                [](const XlsCell& c, std::uint32_t row) { return c.row < row; });
  for (auto it = first; it != cells.end() && it->row <= range.lastRow; ++it) {
    if (it->col < range.firstCol || it->col > range.lastCol) continue;
    std::size_t col = it->col - range.firstCol;
    if (it->row == range.firstRow) header[col] = &*it;
    else data[it->row - range.firstRow - 1][col] = &*it;
  }

  // Column names: the header texts; an empty or repeated one becomes F<n>.
  std::set<std::string> taken;
  auto upper = [](std::string s) {
    for (auto& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return s;
  };
  table.columns.resize(width);
  for (std::size_t c = 0; c < width; ++c) {
    std::string name;
    if (header[c] && header[c]->kind != XlsCell::Kind::Error) name = TextOf(*header[c], dateSystem1904);
    if (name.empty() || taken.count(upper(name))) {
      for (std::size_t n = c + 1;; ++n) {
        name.assign(1, 'F');
        name += std::to_string(n);
        if (!taken.count(upper(name))) break;
      }
    }
    taken.insert(upper(name));
    table.columns[c].name = name;
  }

  // Column types from the data cells.
  for (std::size_t c = 0; c < width; ++c) {
    std::set<ValueClass> classes;
    for (const auto& row : data)
      if (row[c] && row[c]->kind != XlsCell::Kind::Error) classes.insert(ClassOf(*row[c]));
    FileColumn& column = table.columns[c];
    bool allDates = !classes.empty() && std::all_of(classes.begin(), classes.end(), [](ValueClass v) {
      return v == ValueClass::Date || v == ValueClass::Time || v == ValueClass::DateTime;
    });
    if (classes.size() == 1 && *classes.begin() == ValueClass::Number) {
      column.type = FileSqlType::Double;
    } else if (classes.size() == 1 && *classes.begin() == ValueClass::Bool) {
      column.type = FileSqlType::Bit;
    } else if (allDates) {
      column.type = classes.size() == 1 ? DateTypeOf(*classes.begin()) : FileSqlType::Timestamp;
    } else {
      std::size_t longest = 0;
      for (const auto& row : data)
        if (row[c] && row[c]->kind != XlsCell::Kind::Error)
          longest = std::max(longest, Utf8Length(TextOf(*row[c], dateSystem1904)));
      column.type = longest > 255 ? FileSqlType::LongVarchar : FileSqlType::Varchar;
      column.size = longest > 255 ? static_cast<int>(longest) : 255;
    }
  }

  // The rows, each cell in its column's type; error values are null.
  table.rows.resize(data.size());
  for (std::size_t r = 0; r < data.size(); ++r) {
    auto& out = table.rows[r];
    out.resize(width);
    for (std::size_t c = 0; c < width; ++c) {
      const XlsCell* cell = data[r][c];
      if (!cell || cell->kind == XlsCell::Kind::Error) continue;
      FileCell& value = out[c];
      switch (table.columns[c].type) {
        case FileSqlType::Double:
          value.kind = FileCell::Kind::Number;
          value.number = cell->number;
          break;
        case FileSqlType::Bit:
          value.kind = FileCell::Kind::Bool;
          value.integer = cell->number != 0;
          break;
        case FileSqlType::Date:
        case FileSqlType::Time:
        case FileSqlType::Timestamp:
          if (XlsSerialToDateTime(cell->number, dateSystem1904, value.dateTime)) value.kind = FileCell::Kind::DateTime;
          break;
        default:
          value.kind = FileCell::Kind::Text;
          value.text = TextOf(*cell, dateSystem1904);
          break;
      }
    }
  }
  return table;
}

}  // namespace tavrin
