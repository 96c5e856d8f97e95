// The spreadsheet reader on workbooks written byte by byte here: column
// names and types, cell values, formulas, date systems, named ranges, string
// continuations, and damaged or unsupported files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc-driver/formats/xls/XlsTableBuilder.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"
#include "tests/formats/BiffWriter.h"

namespace tavrin {
namespace {

using test::BuildWorkbook;
using test::CBiffBytes;
using test::CBiffWriter;
using test::SheetSpec;

// Exercises the spreadsheet reader on small workbooks that the tests assemble in memory, so no
// sample files are needed. BuildWorkbook takes one callback per sheet and an optional one for the
// workbook-wide records; tests that need an unusual layout write the stream with CBiffWriter and
// wrap it themselves. OpenOk and ReadOk record a failure and hand back what they got, which is why
// callers assert the workbook pointer before using it. Show and Column turn table cells into short
// strings, so a whole column is compared in one expectation.
std::unique_ptr<CXlsWorkbook> OpenOk(const std::string& file) {
  XlsOpenResult r = CXlsWorkbook::Open(file);
  EXPECT_TRUE(r.workbook) << r.error;
  return std::move(r.workbook);
}

// An error is recorded without ending the test, and the table is returned either way.
FileTable ReadOk(const CXlsWorkbook& book, const std::string& name) {
  XlsTableResult r = book.ReadTable(name);
  EXPECT_EQ(r.error, "");
  return r.table;
}

// The prefix keeps kinds apart that would print alike: the number 7 is "N:7", the text 7 is "T:7".
// The column type matters only for dates, where it decides whether the day, the time or both are
// printed.
std::string Show(const FileCell& cell, FileSqlType type) {
  switch (cell.kind) {
    case FileCell::Kind::Null: return "NULL";
    case FileCell::Kind::Number: return "N:" + XlsNumberText(cell.number);
    case FileCell::Kind::Bool: return cell.integer ? "B:1" : "B:0";
    case FileCell::Kind::DateTime: return "D:" + FormatFileDateTime(cell.dateTime, type);
    default: return "T:" + cell.text;
  }
}

// at() makes a wrong column index throw, which the test framework reports as a failure of that one
// test.
std::vector<std::string> Column(const FileTable& t, std::size_t col) {
  std::vector<std::string> out;
  for (const auto& row : t.rows) out.push_back(Show(row.at(col), t.columns.at(col).type));
  return out;
}

using Strings = std::vector<std::string>;

TEST(XlsReader, ColumnNamesAndTypesComeFromTheHeaderAndTheCells) {
  // Longer than the 255 characters of the VARCHAR columns below, so this one value must turn its
  // whole column into LONGVARCHAR, although the next row holds a short text.
  std::string longText(300, 'x');
  // The last argument writes the shared strings that LabelSst cells refer to by index: 0 is
  // "Name", 1 is "Ann".
  std::string file = BuildWorkbook(
      {{"Data",
        [&](CBiffWriter& w) {
          // Header: a text, nothing, the same text again, then one name per kind of column.
          w.LabelSst(0, 0, 15, 0);
          // Column 1 has no header and column 2 repeats "Name", so they are named by position,
          // counted from one: F2 and F3.
          w.LabelSst(0, 2, 15, 0);
          const char* names[] = {"When", "Clock", "Stamp", "Flag", "Mixed", "Long", "Dates"};
          for (unsigned c = 0; c < 7; ++c) w.Label(0, 3 + c, names[c]);
          // Two data rows.
          w.LabelSst(1, 0, 15, 1);
          // Format 15 leaves a number plain; a kXf constant in the same place makes it a date or a
          // time.
          w.Number(1, 1, 15, 1.5);
          w.Label(1, 2, "x");
          w.Number(1, 3, test::kXfDate, 36526);
          w.Number(1, 4, test::kXfTime, 0.75);
          w.Number(1, 5, test::kXfDateTime, 36526.5);
          w.BoolErr(1, 6, 1, false);
          // A number above a text: the column becomes text, and the number has to survive as
          // "12.5".
          w.Number(1, 7, 15, 12.5);
          w.Label(1, 8, longText);
          // A date followed by a date with a time makes the column TIMESTAMP, so this cell must
          // read back as midnight.
          w.Number(1, 9, test::kXfDate, 36526);
          w.Label(2, 0, "Zoë");
          // The two low bits are flags and the value sits above them: 7 shifted left by two is 28,
          // plus the integer flag 2 gives 30.
          w.Rk(2, 1, 15, (7u << 2) | 0x02);  // the integer 7
          w.BoolErr(2, 6, 0, false);
          w.Label(2, 7, "text");
          w.Label(2, 8, "short");
          w.Number(2, 9, test::kXfDateTime, 36527.25);
        }}},
      [](CBiffWriter& w) { w.Sst({"Name", "Ann"}); });
  auto book = OpenOk(file);
  ASSERT_TRUE(book);
  ASSERT_EQ(book->GetTables().size(), 1u);
  EXPECT_EQ(book->GetTables()[0].name, "Data$");
  EXPECT_EQ(book->GetTables()[0].kind, FileTableKind::SystemTable);
  FileTable t = ReadOk(*book, "Data$");
  Strings declared;
  for (const auto& c : t.columns) declared.push_back(c.name + " " + DeclaredType(c));
  EXPECT_EQ(declared, (Strings{"Name VARCHAR(255)", "F2 DOUBLE", "F3 VARCHAR(255)", "When DATE", "Clock TIME",
                               "Stamp TIMESTAMP", "Flag BIT", "Mixed VARCHAR(255)", "Long LONGVARCHAR",
                               "Dates TIMESTAMP"}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(Column(t, 0), (Strings{"T:Ann", "T:Zoë"}));
  EXPECT_EQ(Column(t, 1), (Strings{"N:1.5", "N:7"}));
  // Row 2 has no cell here, which reads as NULL and leaves the column's type alone.
  EXPECT_EQ(Column(t, 2), (Strings{"T:x", "NULL"}));
  EXPECT_EQ(Column(t, 3), (Strings{"D:2000-01-01", "NULL"}));
  EXPECT_EQ(Column(t, 4), (Strings{"D:18:00:00", "NULL"}));
  EXPECT_EQ(Column(t, 5), (Strings{"D:2000-01-01 12:00:00", "NULL"}));
  EXPECT_EQ(Column(t, 6), (Strings{"B:1", "B:0"}));
  EXPECT_EQ(Column(t, 7), (Strings{"T:12.5", "T:text"}));
  EXPECT_EQ(Column(t, 8), (Strings{"T:" + longText, "T:short"}));
  EXPECT_EQ(Column(t, 9), (Strings{"D:2000-01-01 00:00:00", "D:2000-01-02 06:00:00"}));
}

TEST(XlsReader, FormulaCellsGiveTheirCachedResults) {
  // Builds the eight-byte result field of a formula. 0xFFFF in the last two bytes says that it is
  // not a floating-point number; the first byte then gives the kind and the third the value.
  auto special = [](unsigned kind, unsigned value) {
    return CBiffBytes().U8(kind).U8(0).U8(value).U8(0).U8(0).U8(0).U16(0xFFFF);
  };
  std::string file = BuildWorkbook({{"F", [&](CBiffWriter& w) {
    w.Label(0, 0, "Num");
    w.Label(0, 1, "Txt");
    w.Label(0, 2, "Bool");
    w.Formula(1, 0, 15, CBiffBytes().F64(42.25));
    // Only announces a text, which arrives in the String record further on. The reader has to keep
    // the cell pending across the record in between.
    w.Formula(1, 1, 15, special(0, 0));
    w.Record(0x04BC, std::string(10, '\0'));  // a shared formula between the cell and its text
    w.String("from formula");
    w.Formula(1, 2, 15, special(1, 1));
    w.Formula(2, 0, 15, special(2, 0x07));  // #DIV/0!
    w.Formula(2, 1, 15, special(3, 0));     // empty text
    w.Formula(2, 2, 15, special(1, 0));
  }}});
  auto book = OpenOk(file);
  ASSERT_TRUE(book);
  FileTable t = ReadOk(*book, "F$");
  EXPECT_EQ(DeclaredType(t.columns[0]), "DOUBLE");
  EXPECT_EQ(DeclaredType(t.columns[2]), "BIT");
  // The error becomes NULL without turning the column into text, so it is still DOUBLE.
  EXPECT_EQ(Column(t, 0), (Strings{"N:42.25", "NULL"}));
  // An empty text result stays a text and is not taken for NULL.
  EXPECT_EQ(Column(t, 1), (Strings{"T:from formula", "T:"}));
  EXPECT_EQ(Column(t, 2), (Strings{"B:1", "B:0"}));
}

TEST(XlsReader, DatesFollowTheWorkbookDateSystem) {
  struct Case {
    double serial;
    bool system1904;
    const char* expected;
  };
  // The 1900 system counts a 29 February 1900 that never existed, as serial 60, so 59 and 61 are
  // neighbouring days. The 1904 system starts at 0. The last case lies less than a tenth of a
  // millisecond before midnight and must round up into the next day, not to 23:59:60 or back to 1
  // January.
  const Case cases[] = {
      {1, false, "1900-01-01 00:00:00"},     {59, false, "1900-02-28 00:00:00"},
      {61, false, "1900-03-01 00:00:00"},    {36526.75, false, "2000-01-01 18:00:00"},
      {2958465, false, "9999-12-31 00:00:00"}, {0, true, "1904-01-01 00:00:00"},
      {1.5, true, "1904-01-02 12:00:00"},    {43831.999999999, false, "2020-01-02 00:00:00"},
  };
  for (const auto& c : cases) {
    FileDateTime dt;
    ASSERT_TRUE(XlsSerialToDateTime(c.serial, c.system1904, dt)) << c.serial;
    EXPECT_EQ(FormatFileDateTime(dt, FileSqlType::Timestamp), c.expected) << c.serial;
  }
  FileDateTime dt;
  // Serials outside the range are refused through the return value.
  EXPECT_FALSE(XlsSerialToDateTime(-1, false, dt));
  EXPECT_FALSE(XlsSerialToDateTime(2958466, false, dt));  // past 9999-12-31

  // The DATEMODE record switches a workbook to 1904.
  std::string file = BuildWorkbook({{"S", [](CBiffWriter& w) {
    w.Label(0, 0, "D");
    // Serial 1 tells the systems apart: it is 2 January 1904 here and would be 1 January 1900
    // without the record.
    w.Number(1, 0, test::kXfDate, 1);
  }}}, [](CBiffWriter& w) { w.Record(0x0022, CBiffBytes().U16(1)); });
  auto book = OpenOk(file);
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->Uses1904DateSystem());
  EXPECT_EQ(Column(ReadOk(*book, "S$"), 0), (Strings{"D:1904-01-02"}));
}

TEST(XlsReader, NumberFormatTextsAreClassified) {
  struct Case {
    const char* format;
    XlsDateKind kind;
  };
  // Date letters count only as format codes, not inside quotes, after a backslash or in a
  // bracketed colour or locale. An m is a month beside d or y and minutes beside h or s, so
  // "mm:ss" is a time. Hours in brackets run past 24 and get a kind of their own.
  const Case cases[] = {
      {"yyyy-mm-dd", XlsDateKind::Date},          {"m/d/yy", XlsDateKind::Date},
      {"[$-409]mmmm d, yyyy", XlsDateKind::Date}, {"h:mm:ss", XlsDateKind::Time},
      {"mm:ss", XlsDateKind::Time},               {"[h]:mm", XlsDateKind::Elapsed},
      {"h AM/PM", XlsDateKind::Time},             {"dd/mm/yyyy hh:mm", XlsDateKind::DateTime},
      {"General", XlsDateKind::None},             {"0.00", XlsDateKind::None},
      {"\"Day\" 0", XlsDateKind::None},           {"#,##0 \"hrs\"", XlsDateKind::None},
      {"[Red]0.00;[Blue]-0.00", XlsDateKind::None}, {"_(* #,##0_);_(* (#,##0)", XlsDateKind::None},
      {"0.00E+00", XlsDateKind::None},             {"\\d0", XlsDateKind::None},
  };
  for (const auto& c : cases) EXPECT_EQ(DateKindOfFormatText(c.format), c.kind) << c.format;
  // A workbook's own format number 164 used by a cell.
  std::string file = BuildWorkbook({{"S", [](CBiffWriter& w) {
    w.Label(0, 0, "T");
    // The cell reaches "hh:mm" through its format, and half a day then reads as noon.
    w.Number(1, 0, test::kXfCustom, 0.5);
  }}}, [](CBiffWriter& w) { w.Format(164, "hh:mm"); });
  auto book = OpenOk(file);
  ASSERT_TRUE(book);
  FileTable t = ReadOk(*book, "S$");
  EXPECT_EQ(DeclaredType(t.columns[0]), "TIME");
  EXPECT_EQ(Column(t, 0), (Strings{"D:12:00:00"}));
}

TEST(XlsReader, SharedStringsContinueAcrossRecords) {
  // "abcdéf€" split after "abc": the continuation restarts with its own option
  // byte, here switching from one byte to two bytes per character.
  std::string file = BuildWorkbook({{"S", [](CBiffWriter& w) {
    w.LabelSst(0, 0, 15, 0);
    w.LabelSst(1, 0, 15, 1);
    w.LabelSst(2, 0, 15, 2);
  }}}, [](CBiffWriter& w) {
    CBiffBytes head;
    // Two counts come first, then for each string its length in characters, an option byte and the
    // characters.
    head.U32(3).U32(3).U16(4).U8(0).Raw("Head");
    // Announces seven characters but only three fit before the record ends; the other four come
    // from the next record.
    head.U16(7).U8(0).Raw("abc");
    w.Record(0x00FC, head);
    CBiffBytes rest;
    rest.U8(1).U16('d').U16(0xE9).U16('f').U16(0x20AC);
    // The four bytes of the formatting run follow the text and are not part of it. This string is
    // also reached correctly only if the split one before it was consumed to its exact end.
    rest.U16(2).U8(0x08).U16(1).Raw("ok").U32(0);  // a rich-text string with one formatting run
    w.Record(0x003C, rest);
  });
  auto book = OpenOk(file);
  ASSERT_TRUE(book);
  FileTable t = ReadOk(*book, "S$");
  EXPECT_EQ(t.columns[0].name, "Head");
  EXPECT_EQ(Column(t, 0), (Strings{"T:abcdéf€", "T:ok"}));
}

TEST(XlsReader, WorkbookNamesOfCellBlocksAreTables) {
  // A formula made of a single reference to a block: an index into the sheet references written
  // below, then first and last row and first and last column, counted from zero.
  auto area = [](unsigned ref, unsigned r1, unsigned r2, unsigned c1, unsigned c2) {
    return CBiffBytes().U8(0x3B).U16(ref).U16(r1).U16(r2).U16(c1).U16(c2);
  };
  // Writes one defined name. Both lengths come before the data they describe, so they are taken
  // from the arguments. Scope 0 makes the name workbook-wide; another value ties it to one sheet,
  // counted from one.
  auto name = [](CBiffWriter& w, const std::string& text, unsigned flags, unsigned scope, const CBiffBytes& formula) {
    CBiffBytes body;
    body.U16(flags).U8(0).U8(static_cast<unsigned>(text.size())).U16(static_cast<unsigned>(formula.Bytes().size()));
    body.U16(0).U16(scope).U32(0).U8(0).Raw(text).Raw(formula.Bytes());
    w.Record(0x0018, body);
  };
  std::string file = BuildWorkbook(
      {{"First", [](CBiffWriter& w) { w.Label(0, 0, "only"); }},
       {"Second", [](CBiffWriter& w) {
          w.Label(1, 1, "Item");
          w.Label(1, 2, "Price");
          w.Label(2, 1, "pen");
          w.Number(2, 2, 15, 1.25);
          w.Label(3, 1, "ink");
          w.Number(3, 2, 15, 3);
          // Lies outside the named blocks but stretches the used range to row 9, which sets where
          // "Columns" ends.
          w.Label(9, 9, "outside");
        }}},
      [&](CBiffWriter& w) {
        w.Record(0x01AE, CBiffBytes().U16(2).U16(0x0401));
        // A single entry whose first and last sheet are both 1, so reference 0 in the areas below
        // means "Second".
        w.Record(0x0017, CBiffBytes().U16(1).U16(0).U16(1).U16(1));
        name(w, "Prices", 0, 0, area(0, 1, 3, 1, 2));
        name(w, "Moving", 0, 0, area(0, 1, 3, 1 | 0x8000, 2));       // relative: no fixed block
        name(w, "Local", 0, 1, area(0, 1, 3, 1, 2));                 // belongs to one sheet
        name(w, "Print_Area", 0x0020, 0, area(0, 1, 3, 1, 2));        // built-in
        name(w, "Sum", 0, 0, CBiffBytes().U8(0x1E).U16(5));           // a constant, no cells
        name(w, "Columns", 0, 0, area(0, 1, 65535, 1, 2));            // whole columns from row 2
      });
  auto book = OpenOk(file);
  ASSERT_TRUE(book);
  Strings tables;
  for (const auto& t : book->GetTables())
    tables.push_back(t.name + (t.kind == FileTableKind::Table ? " TABLE" : " SYSTEM TABLE"));
  // Sheets come first, then the names that stand for a fixed block of the workbook. The other four
  // names must not show up at all.
  EXPECT_EQ(tables, (Strings{"First$ SYSTEM TABLE", "Second$ SYSTEM TABLE", "Prices TABLE", "Columns TABLE"}));

  FileTable prices = ReadOk(*book, "prices");  // names are found regardless of case
  ASSERT_EQ(prices.columns.size(), 2u);
  EXPECT_EQ(prices.columns[0].name, "Item");
  EXPECT_EQ(DeclaredType(prices.columns[1]), "DOUBLE");
  EXPECT_EQ(Column(prices, 1), (Strings{"N:1.25", "N:3"}));
  // A name over whole columns stops at the last row the sheet uses.
  FileTable columns = ReadOk(*book, "Columns");
  // The block starts at row 1, its header, and is cut at row 9, so rows 2 to 9 remain. Those
  // without cells count too.
  EXPECT_EQ(columns.rows.size(), 8u);
  EXPECT_EQ(Column(columns, 0)[1], "T:ink");

  // An unknown name gives an error that quotes it, not an empty table.
  XlsTableResult missing = book->ReadTable("Nothing");
  EXPECT_NE(missing.error.find("'Nothing'"), std::string::npos) << missing.error;
}

TEST(XlsReader, Excel95WorkbooksUseTheirCodePage) {
  // A BIFF5 "Book" stream: 8-bit texts in code page 1251, a name of a block.
  CBiffWriter w;
  // Appends a text with a one-byte or two-byte length and no option byte, unlike the strings in
  // the tests above. Sheet names take the short form, cell texts the long one.
  auto bytes = [](CBiffBytes& b, const std::string& raw, int countBytes) -> CBiffBytes& {
    countBytes == 1 ? b.U8(static_cast<unsigned>(raw.size())) : b.U16(static_cast<unsigned>(raw.size()));
    return b.Raw(raw);
  };
  const std::string sheet = "\xCB\xE8\xF1\xF2";                // "Лист" in 1251
  const std::string hello = "\xCF\xF0\xE8\xE2\xE5\xF2";      // "Привет"
  w.Record(0x0809, CBiffBytes().U16(0x0500).U16(0x0005).U16(0).U16(1995));
  w.Record(0x0042, CBiffBytes().U16(1251));
  // Cells refer to format 15, so sixteen entries, 0 to 15, have to exist.
  for (int i = 0; i < 16; ++i) w.Record(0x00E0, CBiffBytes().U16(0).U16(0).Raw(std::string(12, '\0')));
  CBiffBytes bound;
  bound.U32(0).U8(0).U8(0);
  // Taken before the record is written: the offset field is the first thing in its body, right
  // after the four-byte record header. It is zero for now and is filled in once the sheet's
  // position is known.
  std::size_t patch = w.Here() + 4;
  w.Record(0x0085, bytes(bound, sheet, 1));
  CBiffBytes name;
  // The 6 is the length of "Greets" and the 21 the length of the formula on the next line: 1 + 2 +
  // 8 + 4 × 2 + 2 × 1 bytes. Both must be kept in step with the data.
  name.U16(0).U8(0).U8(6).U16(21).U16(0).U16(0).U32(0).Raw("Greets");
  // Covers rows 0 and 1 of column 0 on the first sheet. Columns take one byte here, not two.
  name.U8(0x3B).U16(0xFFFF).Raw(std::string(8, '\0')).U16(0).U16(0).U16(0).U16(1).U8(0).U8(0);
  w.Record(0x0018, name);
  w.Eof();
  // The global records have just ended, so the current position is where the sheet's first record
  // will start.
  w.PatchSheetOffset(patch, w.Here());
  w.Record(0x0809, CBiffBytes().U16(0x0500).U16(0x0010).U16(0).U16(1995));
  CBiffBytes label;
  label.U16(0).U16(0).U16(15);
  w.Record(0x0204, bytes(label, hello, 2));
  w.Number(1, 0, 15, 42);
  w.Eof();
  auto book = OpenOk(test::WrapInCompoundFile(w.Stream().Bytes(), 9, "Book"));
  ASSERT_TRUE(book);
  EXPECT_EQ(book->GetBiffVersion(), 5);
  Strings tables;
  for (const auto& t : book->GetTables()) tables.push_back(t.name);
  // The texts went in as single bytes of code page 1251 and must come out as the same words in
  // this source file's encoding.
  EXPECT_EQ(tables, (Strings{"Лист$", "Greets"}));
  FileTable t = ReadOk(*book, "Greets");
  ASSERT_EQ(t.columns.size(), 1u);
  EXPECT_EQ(t.columns[0].name, "Привет");
  EXPECT_EQ(Column(t, 0), (Strings{"N:42"}));
}

// With no header and no cells there is still one column, named by its position, and no rows.
TEST(XlsReader, AnEmptySheetHasOneGeneratedColumn) {
  auto book = OpenOk(BuildWorkbook({{"Blank", {}}}));
  ASSERT_TRUE(book);
  FileTable t = ReadOk(*book, "Blank$");
  ASSERT_EQ(t.columns.size(), 1u);
  EXPECT_EQ(t.columns[0].name, "F1");
  EXPECT_TRUE(t.rows.empty());
}

TEST(XlsReader, UnreadableFilesGiveAMessage) {
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  CBiffWriter old;
  // A valid container around a stream that opens with an older version's start record, so the
  // refusal must come from the version and not from the container.
  old.Record(0x0409, CBiffBytes().U16(0).U16(0x10).U16(0));
  std::string dos = BuildWorkbook({{"S", {}}});
  // Overwrites the low byte of the directory's first sector number in the file header.
  dos[0x30] = '\x7F';  // the directory starts beyond the end of the file
  // The messages are fragments to search for, not full texts. The "short" case is the eight-byte
  // file signature alone, so it is recognised as a container and then fails on its length.
  const Case cases[] = {
      {"password", BuildWorkbook({{"S", {}}}, [](CBiffWriter& w) { w.Record(0x002F, CBiffBytes().U16(1).U32(0)); }),
       "password"},
      {"text file", std::string("Name,Price\npen,1\n"), "not an Excel"},
      {"Excel 4", test::WrapInCompoundFile(old.Stream().Bytes()), "older than Excel 5"},
      {"short", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "too short"},
      {"bad directory", dos, "damaged"},
  };
  for (const auto& c : cases) {
    XlsOpenResult r = CXlsWorkbook::Open(c.file);
    EXPECT_FALSE(r.workbook) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(XlsReader, DamagedFilesNeverReadOutOfBounds) {
  std::string file = BuildWorkbook({{"S", [](CBiffWriter& w) {
    w.Label(0, 0, "A");
    for (unsigned r = 1; r < 300; ++r) w.Number(r, 0, 15, r);
  }}});
  // Every cut of the file and a sector chain that loops: an error or a
  // shorter table, never a crash (the sanitizer builds check the reads).
  for (std::size_t size = 0; size < file.size(); size += 97) {
    // The cuts begin with an empty file. The step of 97 shares no factor with the 512-byte
    // sectors, so they fall at shifting places inside them.
    XlsOpenResult r = CXlsWorkbook::Open(std::string_view(file).substr(0, size));
    // A cut file may still open. Its tables are read only to exercise the code, so their results
    // are dropped.
    if (r.workbook)
      for (const auto& t : r.workbook->GetTables()) (void)r.workbook->ReadTable(t.name);
    else
      EXPECT_FALSE(r.error.empty());
  }
  std::string looped = file;
  // After the 512-byte header the FAT is the second sector from the end. With ten sectors it has
  // index 8 and starts at 512 * 9 = 4608. This relies on how BuildWorkbook lays out its file and
  // must follow any change there.
  std::size_t fatAt = 512 * (1 + ((file.size() - 512) / 512 - 2));  // the FAT sector sits before the directory
  looped[fatAt] = 0;  // sector 0 now follows itself
  // Clears the rest of the four-byte entry, so the whole number is 0. A reader that followed this
  // chain without a limit would never finish.
  looped[fatAt + 1] = looped[fatAt + 2] = looped[fatAt + 3] = 0;
  XlsOpenResult r = CXlsWorkbook::Open(looped);
  EXPECT_FALSE(r.workbook);
  EXPECT_NE(r.error.find("damaged"), std::string::npos) << r.error;

  // A sheet whose records stop before its end.
  CBiffWriter w;
  w.Bof(false);
  std::size_t patch = w.BoundSheet("Cut");
  w.Eof();
  w.PatchSheetOffset(patch, w.Here());
  w.Bof(true);
  // No Eof follows, so the stream simply stops inside the sheet.
  w.Number(0, 0, 15, 1);
  // The workbook-wide part is complete, so opening must succeed; the damage shows only when the
  // sheet's table is read.
  auto book = OpenOk(test::WrapInCompoundFile(w.Stream().Bytes()));
  ASSERT_TRUE(book);
  XlsTableResult cut = book->ReadTable("Cut$");
  EXPECT_NE(cut.error.find("damaged or truncated"), std::string::npos) << cut.error;
}

}  // namespace
}  // namespace tavrin
