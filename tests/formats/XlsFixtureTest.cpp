// Every cell, sheet and named range of the public sample workbooks, compared
// with what xlrd (an independent reader) finds in them, and the tables built
// from them checked cell by cell against the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "odbc-driver/formats/FileDates.h"
#include "odbc-driver/formats/xls/XlsTableBuilder.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"
#include "tests/formats/ReferenceReader.h"

namespace tavrin {
namespace {

// Checks the spreadsheet reader against xlrd on the sample workbooks found in the fixture folder.
// ReadWithXlrd runs a Python script on a file and parses its tab-separated output into a RefBook,
// and XlrdBook keeps that in a static map so the tests share one reading. The tests then open the
// same file with CXlsWorkbook and compare cells, named ranges and finished tables. A file for
// which xlrd reports an error must be refused by our reader too; the cell test checks that, and
// the other two pass over it.
struct RefCell {
  char kind = 0;  // N, D, T, B, E
  std::string value, text, date;
};

// The bounds are inclusive at both ends. `simple` marks the names our reader is required to find;
// the others may be absent on our side, but if we report one, its block must still agree.
struct RefName {
  std::size_t sheet = 0;
  std::uint32_t r1 = 0, r2 = 0;
  std::uint16_t c1 = 0, c2 = 0;
  bool simple = false;
};

// `sheets` and `cells` run in parallel: a SHEET line adds one entry to both, so an index into one
// is valid for the other. A non-empty `error` means that xlrd gave up on the file.
struct RefBook {
  std::string error;
  std::vector<std::string> sheets;
  std::vector<std::map<std::pair<std::uint32_t, std::uint16_t>, RefCell>> cells;
  std::map<std::string, RefName> names;
};

RefBook ReadWithXlrd(const std::filesystem::path& file) {
  RefBook book;
  std::string script = std::string(std::getenv("TAVRIN_SOURCE_DIR")) + "/tests/formats/xlrd_cells.py";
  bool ok;
  std::string out = test::RunReader("/usr/bin/python3 " + test::ShellQuote(script) + " " +
                                        test::ShellQuote(file.string()),
                                    ok);
  // An EXPECT rather than an ASSERT, because ASSERT macros need a function returning void. A
  // failed run is recorded, and whatever lines did arrive are still parsed.
  EXPECT_TRUE(ok) << "xlrd failed on " << file;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Splitting comes before unescaping, so a tab inside a cell text, written as \t, does not
    // break its field in two. SplitTabs yields at least one field, so f[0] exists even for an
    // empty line.
    auto f = test::SplitTabs(line);
    if (f[0] == "ERROR") book.error = f.at(1);
    if (f[0] == "SHEET") {
      book.sheets.push_back(test::Unescape(f.at(2)));
      book.cells.emplace_back();
    }
    if (f[0] == "CELL") {
      RefCell c{f.at(4)[0], test::Unescape(f.at(5)), test::Unescape(f.at(6)), f.at(7)};
      // The SHEET line has to come before its CELL lines, since at() throws for a sheet not yet
      // added. A line with sheet 0, row 2, column 1 lands in cells[0] under the key {2, 1}.
      book.cells.at(std::stoul(f[1]))[{std::stoul(f[2]), static_cast<std::uint16_t>(std::stoul(f[3]))}] = c;
    }
    if (f[0] == "NAME") {
      RefName n{std::stoul(f.at(2)), static_cast<std::uint32_t>(std::stoul(f.at(3))),
                static_cast<std::uint32_t>(std::stoul(f.at(4))), static_cast<std::uint16_t>(std::stoul(f.at(5))),
                static_cast<std::uint16_t>(std::stoul(f.at(6))), f.at(7) == "simple"};
      book.names[test::Unescape(f[1])] = n;
    }
  }
  return book;
}

// xlrd's view of a sample, read once per file for all the tests here (each
// reading runs a Python process over the whole workbook).
const RefBook& XlrdBook(const std::filesystem::path& file) {
  static std::map<std::filesystem::path, RefBook> books;
  // The lookup comes first because emplace evaluates its arguments even when the key exists, which
  // would start Python again. Elements of a std::map stay in place, so references handed out
  // earlier survive later insertions.
  auto it = books.find(file);
  if (it == books.end()) it = books.emplace(file, ReadWithXlrd(file)).first;
  return it->second;
}

// Rounds to whole seconds, which is all the reference text carries. The extra second is added to
// the total, so it carries over by itself: 23:59:59.6 becomes midnight of the next day.
std::int64_t Seconds(const FileDateTime& d) {
  return DaysFromCivil(d.year, d.month, d.day) * 86400 + d.hour * 3600 + d.minute * 60 + d.second +
         (d.nanosecond >= 500000000u ? 1 : 0);
}

// "YYYY-MM-DD HH:MM:SS" as seconds since 1970.
std::int64_t Seconds(const std::string& text) {
  int y, mo, d, h, mi, s;
  // All six numbers must be present, so callers sort out the "-" placeholder before they come
  // here.
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

class XlsFixtures : public ::testing::Test {
 protected:
  // Runs before each test. Skipping here keeps the test body from running, so the bodies can count
  // on at least one file.
  void SetUp() override {
    files_ = test::FixtureFiles("xls", ".xls");
    if (files_.empty()) GTEST_SKIP() << "No sample workbooks: $TAVRIN_FIXTURES/xls is absent";
  }
  std::vector<std::filesystem::path> files_;
};

// Looks up each of our cells in xlrd's map, which exposes surplus and differing cells, then
// compares the totals, which exposes the ones we dropped.
TEST_F(XlsFixtures, EveryCellMatchesXlrd) {
  for (const auto& file : files_) {
    SCOPED_TRACE(file.string());
    const RefBook& ref = XlrdBook(file);
    XlsOpenResult opened = CXlsWorkbook::OpenFile(file.string());
    if (!ref.error.empty()) {
      EXPECT_FALSE(opened.workbook) << "xlrd: " << ref.error;
      EXPECT_FALSE(opened.error.empty());
      continue;
    }
    ASSERT_TRUE(opened.workbook) << opened.error;
    const CXlsWorkbook& book = *opened.workbook;
    std::vector<std::string> sheets;
    for (const auto& s : book.GetSheets()) sheets.push_back(s.name);
    // Order matters as well as the names. This has to stop the test on failure, because the sheet
    // index is used on ref.cells below.
    ASSERT_EQ(sheets, ref.sheets);
    for (std::size_t s = 0; s < sheets.size(); ++s) {
      SCOPED_TRACE(sheets[s]);
      XlsCellsResult cells = book.ReadSheetCells(s);
      ASSERT_EQ(cells.error, "");
      std::size_t matched = 0;
      for (const XlsCell& cell : cells.cells) {
        auto it = ref.cells[s].find({cell.row, cell.col});
        if (it == ref.cells[s].end()) {
          ADD_FAILURE() << "cell " << cell.row << "," << cell.col << " that xlrd does not see";
          continue;
        }
        const RefCell& r = it->second;
        ++matched;
        SCOPED_TRACE("cell " + std::to_string(cell.row) + "," + std::to_string(cell.col));
        switch (cell.kind) {
          case XlsCell::Kind::Text:
            EXPECT_EQ(r.kind, 'T');
            EXPECT_EQ(cell.text, r.value);
            break;
          case XlsCell::Kind::Bool:
            EXPECT_EQ(r.kind, 'B');
            EXPECT_EQ(cell.number, std::stod(r.value));
            break;
          case XlsCell::Kind::Error:
            EXPECT_EQ(r.kind, 'E');
            EXPECT_EQ(cell.number, std::stod(r.value));
            break;
          case XlsCell::Kind::Number: {
            // xlrd reports a number under a date format as its own kind, so any dateKind other
            // than None has to pair with D.
            EXPECT_EQ(r.kind, cell.dateKind == XlsDateKind::None ? 'N' : 'D');
            // Compared without tolerance: both readers must arrive at the same double.
            EXPECT_EQ(cell.number, std::strtod(r.value.c_str(), nullptr));
            FileDateTime dt;
            // The dates are compared only where both sides could turn the serial into one.
            if (r.kind == 'D' && r.date != "-" && XlsSerialToDateTime(cell.number, book.Uses1904DateSystem(), dt)) {
              EXPECT_EQ(Seconds(dt), Seconds(r.date)) << r.date;
            }
            break;
          }
        }
      }
      EXPECT_EQ(matched, ref.cells[s].size()) << "cells that xlrd sees and we do not";
    }
  }
}

// Checks both directions: a range we report must be known to xlrd with the same sheet and block,
// and a simple name of xlrd's must be among ours.
TEST_F(XlsFixtures, NamedRangesMatchXlrd) {
  std::size_t seen = 0;
  for (const auto& file : files_) {
    SCOPED_TRACE(file.string());
    const RefBook& ref = XlrdBook(file);
    if (!ref.error.empty()) continue;
    XlsOpenResult opened = CXlsWorkbook::OpenFile(file.string());
    ASSERT_TRUE(opened.workbook) << opened.error;
    std::set<std::string> ours;
    for (const auto& n : opened.workbook->GetNamedRanges()) {
      ours.insert(n.name);
      auto it = ref.names.find(n.name);
      ASSERT_NE(it, ref.names.end()) << n.name << " is no block of cells for xlrd";
      EXPECT_EQ(n.sheet, it->second.sheet) << n.name;
      EXPECT_EQ(std::make_pair(n.firstRow, n.lastRow), std::make_pair(it->second.r1, it->second.r2)) << n.name;
      EXPECT_EQ(std::make_pair(n.firstCol, n.lastCol), std::make_pair(it->second.c1, it->second.c2)) << n.name;
      ++seen;
    }
    for (const auto& [name, r] : ref.names)
      if (r.simple) {
        EXPECT_TRUE(ours.count(name)) << name << " is missing";
      }
  }
  // Without this the test would pass even if our reader reported no range in any sample.
  EXPECT_GT(seen, 0u) << "the samples hold named ranges";
}

// The table of each sheet and named range: its cells are xlrd's cells of the
// block, in the type of their column, and a column's type fits its cells.
TEST_F(XlsFixtures, TablesHoldTheSheetCellsInTheirColumnTypes) {
  for (const auto& file : files_) {
    SCOPED_TRACE(file.string());
    const RefBook& ref = XlrdBook(file);
    if (!ref.error.empty()) continue;
    XlsOpenResult opened = CXlsWorkbook::OpenFile(file.string());
    ASSERT_TRUE(opened.workbook) << opened.error;
    const CXlsWorkbook& book = *opened.workbook;
    for (const auto& entry : book.GetTables()) {
      SCOPED_TRACE(entry.name);
      XlsTableResult table = book.ReadTable(entry.name);
      ASSERT_EQ(table.error, "");
      // The block: the sheet's used range, or the name's block cut to it.
      std::size_t sheet = 0;
      const XlsNamedRange* named = nullptr;
      // A sheet's table carries the sheet name plus "$", a named range its bare name. `named`
      // stays null for a sheet, and that decides below how the block is found.
      for (std::size_t s = 0; s < book.GetSheets().size(); ++s)
        if (book.GetSheets()[s].name + "$" == entry.name) sheet = s;
      for (const auto& n : book.GetNamedRanges())
        if (n.name == entry.name) named = &n, sheet = n.sheet;
      const auto& cells = ref.cells.at(sheet);
      if (cells.empty() && !named) {
        EXPECT_TRUE(table.table.rows.empty());
        continue;
      }
      // Starting from the opposite extremes lets the first cell set all four bounds. The result is
      // the smallest rectangle around the cells.
      std::uint32_t r1 = UINT32_MAX, r2 = 0;
      std::uint16_t c1 = UINT16_MAX, c2 = 0;
      for (const auto& [pos, c] : cells) {
        r1 = std::min(r1, pos.first), r2 = std::max(r2, pos.first);
        c1 = std::min(c1, pos.second), c2 = std::max(c2, pos.second);
      }
      // A name keeps its own start, and its end is cut to the used range but never before that
      // start. Rows 1 to 65535 on a sheet used up to row 9 give 1 to 9; used only up to row 0,
      // they give row 1 alone, just a header.
      if (named) {
        r2 = cells.empty() ? named->firstRow : std::max(named->firstRow, std::min(named->lastRow, r2));
        c2 = cells.empty() ? named->firstCol : std::max(named->firstCol, std::min(named->lastCol, c2));
        r1 = named->firstRow, c1 = named->firstCol;
      }
      const FileTable& t = table.table;
      ASSERT_EQ(t.columns.size(), static_cast<std::size_t>(c2 - c1 + 1));
      // The first row of the block is the header, so rows 1 to 9 give eight data rows.
      ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(r2 - r1));
      std::set<std::string> headers;
      for (std::uint16_t c = c1; c <= c2; ++c) {
        const FileColumn& column = t.columns[c - c1];
        EXPECT_TRUE(headers.insert(column.name).second) << "repeated column name " << column.name;
        // Generated names such as F2 stand in for missing or repeated headers, so names starting
        // with F are left out of this comparison, as are date and error headers.
        auto head = cells.find({r1, c});
        if (head != cells.end() && head->second.kind != 'D' && head->second.kind != 'E' && !head->second.text.empty() &&
            column.name[0] != 'F') {
          EXPECT_EQ(column.name, head->second.text);
        }
        std::set<char> kinds;
        bool elapsed = false;
        for (std::uint32_t r = r1 + 1; r <= r2; ++r) {
          auto it = cells.find({r, c});
          // Sheet row r1 + 1 is the table's row 0, because the header is not among the rows.
          const FileCell& got = t.rows[r - r1 - 1][c - c1];
          SCOPED_TRACE("row " + std::to_string(r) + " column " + column.name);
          // Missing and error cells read as NULL and stay out of `kinds`, so they have no say in
          // the column's type.
          if (it == cells.end() || it->second.kind == 'E') {
            EXPECT_EQ(got.kind, FileCell::Kind::Null);
            continue;
          }
          const RefCell& want = it->second;
          kinds.insert(want.kind);
          // Here the column's type is taken as given and each cell is held to it. Whether the type
          // was the right choice is judged after the loop, once `kinds` is complete.
          switch (column.type) {
            case FileSqlType::Double:
              ASSERT_EQ(got.kind, FileCell::Kind::Number);
              EXPECT_EQ(got.number, std::strtod(want.value.c_str(), nullptr));
              break;
            case FileSqlType::Bit:
              ASSERT_EQ(got.kind, FileCell::Kind::Bool);
              EXPECT_EQ(got.integer, std::stoi(want.value));
              break;
            case FileSqlType::Date:
            case FileSqlType::Time:
            case FileSqlType::Timestamp:
              if (want.date == "-") break;  // a serial xlrd does not turn into a date
              ASSERT_EQ(got.kind, FileCell::Kind::DateTime);
              if (column.type == FileSqlType::Timestamp) {
                EXPECT_EQ(Seconds(got.dateTime), Seconds(want.date));
              } else {
                // A date or a time alone is a part of the full reference text, as 18:00:00 is of
                // "2000-01-01 18:00:00".
                EXPECT_NE(want.date.find(FormatFileDateTime(got.dateTime, column.type)), std::string::npos);
              }
              break;
            default:
              ASSERT_EQ(got.kind, FileCell::Kind::Text);
              // In a text column a date is written with dashes and an elapsed time without, which
              // tells the two apart.
              if (want.kind == 'D' && got.text.find('-') == std::string::npos) {
                // An elapsed time ([h]:mm:ss) keeps its whole hours as text.
                EXPECT_EQ(got.text, XlsElapsedText(std::strtod(want.value.c_str(), nullptr)));
                elapsed = true;
              } else if (want.kind == 'D') {
                EXPECT_NE(want.date.find(got.text.substr(0, 10)), std::string::npos) << got.text;
              } else {
                EXPECT_EQ(got.text, want.text);
              }
              break;
          }
        }
        // The column type as xlrd's kinds of its cells call for.
        FileSqlType type = column.type;
        bool dateType = type == FileSqlType::Date || type == FileSqlType::Time || type == FileSqlType::Timestamp;
        bool textType = type == FileSqlType::Varchar || type == FileSqlType::LongVarchar;
        // One kind alone calls for its own type. A mix such as N and T, or a column without
        // values, whose set is empty, falls through to text.
        if (kinds == std::set<char>{'N'}) {
          EXPECT_EQ(type, FileSqlType::Double);
        } else if (kinds == std::set<char>{'B'}) {
          EXPECT_EQ(type, FileSqlType::Bit);
        } else if (kinds == std::set<char>{'D'}) {
          EXPECT_TRUE(dateType || (elapsed && textType)) << DeclaredType(column);
        } else {
          EXPECT_TRUE(textType) << DeclaredType(column);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavrin
