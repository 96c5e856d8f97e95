// Reading a table database back: field table, value texts in both modes,
// the source block, and files that must be refused.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "container/ByteOrder.h"
#include "container/PdbHeader.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/PdbTableFile.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

using test::Bytes;
using test::Concat;
using test::TextBytes;

// A table database put together by hand: header, record list, the given
// field table, source block and records, offsets computed here.
std::vector<uint8_t> TableDatabase(const std::vector<uint8_t>& fieldTable, const std::vector<uint8_t>& sourceBlock,
                                   const std::vector<std::vector<uint8_t>>& records) {
  // The parts follow one another as header, record entries of 8 bytes each, field table, source
  // block and records. With the example data the table starts at 78 + 8 = 86, the source block at
  // 86 + 26 = 112 and the record at 112 + 11 = 123, and the file ends at 135.
  unsigned char header[kPdbHeaderSize];
  BuildHeader(header, "Hand", static_cast<uint16_t>(records.size()), 0);
  std::vector<uint8_t> file(header, header + kPdbHeaderSize);
  uint32_t at = static_cast<uint32_t>(kPdbHeaderSize + 8 * records.size() + fieldTable.size());
  PutUInt32BE(file.data() + 72, at);
  at += static_cast<uint32_t>(sourceBlock.size());
  for (const auto& record : records) {
    // The entry's start is kept as an index, since the resize may move the buffer. The record's
    // offset fills the first four bytes of the entry; the other four stay zero.
    const size_t entry = file.size();
    file.resize(entry + 8, 0);
    PutUInt32BE(file.data() + entry, at);
    at += static_cast<uint32_t>(record.size());
  }
  file.insert(file.end(), fieldTable.begin(), fieldTable.end());
  file.insert(file.end(), sourceBlock.begin(), sourceBlock.end());
  for (const auto& record : records) file.insert(file.end(), record.begin(), record.end());
  return file;
}

// A field table of one field with the given code.
std::vector<uint8_t> OneField(uint16_t code) {
  // Field count 1, then the descriptor's offset 4, counted from the start of the table. The
  // descriptor holds the code, high byte first, size 10, decimals 0 and the zero-terminated name.
  return Concat({Bytes({0, 1, 0, 4, code >> 8, code & 0xFF, 0, 10, 0, 0}), TextBytes("V"), Bytes({0})});
}

// Two fields, with descriptors at 6 and 15 within the table. The first is code 4, size 10,
// decimals 0 and the name ID, whose zero byte stands at 14; the second is code 1, size 0x32 = 50,
// decimals 0 and Name.
const std::vector<uint8_t> kExampleFieldTable =
    Concat({Bytes({0x00, 0x02, 0x00, 0x06, 0x00, 0x0F, 0x00, 0x04, 0x00, 0x0A, 0x00, 0x00}), TextBytes("ID"),
            Bytes({0x00, 0x00, 0x01, 0x00, 0x32, 0x00, 0x00}), TextBytes("Name"), Bytes({0x00})});
// A record starts with one 16-bit offset per field, counted from the record's start: 4 for the
// number 7 and 8 for the text.
const std::vector<uint8_t> kExampleRecord =
    Concat({Bytes({0x00, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00, 0x07}), TextBytes("Bob"), Bytes({0x00})});
const std::vector<uint8_t> kExampleSource =
    Concat({Bytes({0, 3}), TextBytes("abc"), Bytes({0, 2}), TextBytes("T1"), Bytes({0, 7})});

class PdbTableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected date texts are month/day/year, as the C locale writes them; another time locale
    // could change them.
    std::setlocale(LC_TIME, "C");
    folder_ = test::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder_ + "/" + name;
    test::WriteFileBytes(path, bytes);
    return path;
  }
  std::string folder_;
};

TEST_F(PdbTableFileTest, TheWorkedExampleLoadsAndReads) {
  CPdbTableFile file;
  ASSERT_TRUE(file.Open(Write("example.pdb", TableDatabase(kExampleFieldTable, kExampleSource, {kExampleRecord}))));
  ASSERT_EQ(file.GetColumnCount(), 2);
  EXPECT_EQ(file.GetColumnName(0), "ID");
  EXPECT_EQ(file.GetColumnType(0), 4);
  EXPECT_EQ(file.GetColumnSize(0), 10);
  EXPECT_EQ(file.GetColumnDecimals(0), 0);
  EXPECT_EQ(file.GetColumnName(1), "Name");
  EXPECT_EQ(file.GetColumnType(1), 1);
  EXPECT_EQ(file.GetColumnSize(1), 50);
  EXPECT_EQ(file.GetRowCount(), 1);
  ASSERT_TRUE(file.SelectRow(0));
  EXPECT_EQ(file.GetValueText(0, 0), "7");
  EXPECT_EQ(file.GetValueText(0, 1), "Bob");
  EXPECT_EQ(file.FieldPosition(file.GetCurrentRecordOffset(), 1), file.GetCurrentRecordOffset() + 8);
  // The vector starts with one byte in it, so that the check for an empty result shows that the
  // call cleared it.
  std::vector<uint8_t> record = {1};
  EXPECT_EQ(file.BuildRecord(0, record), 0u);
  EXPECT_TRUE(record.empty());

  const SourceBlock block = file.ReadSourceBlock();
  EXPECT_EQ(block.raw, kExampleSource);
  EXPECT_EQ(block.information.sourceText, "abc");
  EXPECT_EQ(block.information.tableName, "T1");
  EXPECT_EQ(block.information.kind, 7);
}

TEST_F(PdbTableFileTest, ColumnsAndRowsOutsideTheTable) {
  CPdbTableFile file;
  ASSERT_TRUE(file.Open(Write("example.pdb", TableDatabase(kExampleFieldTable, kExampleSource, {kExampleRecord}))));
  EXPECT_EQ(file.GetColumnName(-1), "field");
  EXPECT_EQ(file.GetColumnName(2), "field");
  EXPECT_EQ(file.GetColumnType(2), -1);
  EXPECT_EQ(file.GetColumnSize(-1), -1);
  EXPECT_EQ(file.GetColumnDecimals(2), -1);
  ASSERT_TRUE(file.SelectRow(0));
  // A refused SelectRow has to leave the earlier selection in place, so its offset is kept for
  // comparison.
  const uint32_t current = file.GetCurrentRecordOffset();
  EXPECT_FALSE(file.SelectRow(1));
  EXPECT_FALSE(file.SelectRow(-1));
  EXPECT_EQ(file.GetCurrentRecordOffset(), current);
  EXPECT_EQ(file.GetValueText(0, 2), "");
  file.Close();
  EXPECT_FALSE(file.SelectRow(0));
  EXPECT_EQ(file.GetColumnCount(), 0);
}

TEST_F(PdbTableFileTest, ValueTextsInDisplayAndTransferMode) {
  const std::string text300 = std::string(299, 'a') + "b";
  struct Case {
    const char* name;
    uint16_t code;
    // The bytes as they stand in the record. The date D0 B1, read high byte first, is 1101000 0101
    // 10001 in bits: 104 years after 1904, month 5, day 17. In the timestamps the seconds stand
    // low byte first, and the last four bytes do not show in the text.
    std::vector<uint8_t> value;
    std::string display;
    std::string transfer;
  };
  // Display mode cuts a text at 256 characters and turns a line feed into two spaces, while
  // transfer mode keeps the whole text and writes CR LF. Code 11 is text as well but keeps its
  // line feed in both modes. The large double takes the exponent form for display and is written
  // out for transfer.
  const Case cases[] = {
      {"text of 300 characters", 1, Concat({TextBytes(text300), Bytes({0})}), std::string(256, 'a'), text300},
      {"line feed", 1, Concat({TextBytes("x\ny"), Bytes({0})}), "x  y", "x\r\ny"},
      {"Windows-1252 text", 1, Bytes({'c', 0xE9, 0}), "c\xC3\xA9", "c\xC3\xA9"},
      {"numeric text", 11, Concat({TextBytes("12.50\n"), Bytes({0})}), "12.50\n", "12.50\n"},
      {"double below the limit", 2, Bytes({0x40, 0x29, 0, 0, 0, 0, 0, 0}), "12.500000", "12.500000"},
      {"double of 12345678.5", 2, Bytes({0x41, 0x67, 0x8C, 0x29, 0xD0, 0, 0, 0}), "1.234568e+07", "12345678.500000"},
      {"single", 3, Bytes({0x3F, 0xC0, 0, 0}), "1.500000", "1.500000"},
      {"signed 32-bit", 4, Bytes({0xFF, 0xFF, 0xFF, 0xFE}), "-2", "-2"},
      {"signed 16-bit FF FF", 5, Bytes({0xFF, 0xFF}), "-1", "-1"},
      {"timestamp, seconds little-endian", 6,
       Bytes({0x07, 0xD8, 0, 5, 0, 17, 0, 10, 0, 20, 30, 0, 0, 0, 0, 9}), "05/17/08 10:20:30", "05/17/08 10:20:30"},
      {"timestamp at midnight", 6, Bytes({0x07, 0xD8, 0, 5, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "05/17/08",
       "05/17/08"},
      {"timestamp of zeros", 6, std::vector<uint8_t>(16, 0), "", ""},
      {"time 09 05", 7, Bytes({9, 5}), "9:5", "9:5"},
      {"date", 8, Bytes({0xD0, 0xB1}), "05/17/08", "05/17/08"},
      {"zero date", 8, Bytes({0, 0}), "", ""},
      {"signed 8-bit", 9, Bytes({0xFF}), "-1", "-1"},
      {"bit stored as 02", 10, Bytes({2}), "TRUE", "TRUE"},
      {"bit 0", 10, Bytes({0}), "FALSE", "FALSE"},
      {"unsigned 32-bit", 12, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "4294967295", "4294967295"},
      {"unsigned 16-bit FF FF", 13, Bytes({0xFF, 0xFF}), "65535", "65535"},
      {"8-bit", 14, Bytes({200}), "200", "200"},
      {"timestamp with code 15", 15, Bytes({0x07, 0xD8, 0, 5, 0, 17, 0, 10, 0, 20, 30, 0, 0, 0, 0, 9}), "", ""},
      {"unknown code", 99, Bytes({1, 2}), "", ""},
  };
  for (const Case& c : cases) {
    CPdbTableFile file;
    const std::vector<uint8_t> record = Concat({Bytes({0, 2}), c.value});
    ASSERT_TRUE(file.Open(Write("value.pdb", TableDatabase(OneField(c.code), kExampleSource, {record})))) << c.name;
    ASSERT_EQ(file.GetColumnCount(), 1) << c.name;
    ASSERT_TRUE(file.SelectRow(0)) << c.name;
    EXPECT_EQ(file.GetValueText(0, 0), c.display) << c.name;
    EXPECT_EQ(file.ValueText(file.GetCurrentRecordOffset(), 0, ValueTextMode::Transfer), c.transfer) << c.name;
  }
}

TEST_F(PdbTableFileTest, ADatabaseWithoutRecordsTakesTheEndOfTheFileAsTheBlockEnd) {
  CPdbTableFile file;
  // With records, the source block ends where the first record begins. Here it starts at 78 + 26 =
  // 104 and has to run to 115, the length of the file.
  ASSERT_TRUE(file.Open(Write("norecords.pdb", TableDatabase(kExampleFieldTable, kExampleSource, {}))));
  EXPECT_EQ(file.GetColumnCount(), 2);
  EXPECT_EQ(file.GetRowCount(), 0);
  EXPECT_EQ(file.ReadSourceBlock().raw, kExampleSource);
}

TEST_F(PdbTableFileTest, DamagedOrForeignFieldTablesOpenAsPlainContainers) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
  // Read as a 16-bit count, the letters ID are 0x4944 = 18756, far more offset slots than this
  // file has room for.
  files.push_back({"text form", TableDatabase(Concat({TextBytes("ID:4:Name:1"), Bytes({0})}), kExampleSource,
                                              {kExampleRecord})});
  // A text form whose first characters make a small count.
  files.push_back({"text form with a short name",
                   TableDatabase(Concat({TextBytes("A:4"), Bytes({0})}), {}, {kExampleRecord})});
  {
    std::vector<uint8_t> table = kExampleFieldTable;
    // The offset becomes 0x00F0 = 240. As the table starts at 86, the descriptor would lie at 326
    // in a file of 135 bytes.
    table[3] = 0xF0;  // first descriptor far behind the end of the file
    files.push_back({"descriptor outside the file", TableDatabase(table, kExampleSource, {kExampleRecord})});
  }
  {
    std::vector<uint8_t> table = kExampleFieldTable;
    // The slots would end at 78 + 2 + 2 * 64 = 208, but the file has 104 bytes.
    table[1] = 0x40;  // 64 fields: the offset slots run past the end
    files.push_back({"count past the end", TableDatabase(table, {}, {})});
  }
  {
    std::vector<uint8_t> file = TableDatabase(kExampleFieldTable, kExampleSource, {kExampleRecord});
    // Byte 78 is the first entry of the record list, right behind the header. The field table is
    // intact here, yet no columns are expected either.
    PutUInt32BE(file.data() + 78, 0x00FFFFFF);
    files.push_back({"record outside the file", file});
  }
  {
    std::vector<uint8_t> file = TableDatabase(kExampleFieldTable, {}, {});
    PutUInt32BE(file.data() + 52, 5000);
    files.push_back({"field table outside the file", file});
  }
  {
    // The last name runs to the end of the file without its zero byte.
    std::vector<uint8_t> table = kExampleFieldTable;
    // Source block and records must stay out of this file: the example source block begins with a
    // zero byte, which would end the name after all.
    table.pop_back();
    files.push_back({"unterminated name", TableDatabase(table, {}, {})});
  }
  // A bad field table does not make Open fail. The row count still comes from the header at byte
  // 76 and a row can be selected, but without columns its value texts are empty.
  for (const auto& [name, bytes] : files) {
    CPdbTableFile file;
    ASSERT_TRUE(file.Open(Write("damaged.pdb", bytes))) << name;
    EXPECT_EQ(file.GetColumnCount(), 0) << name;
    EXPECT_EQ(file.GetRowCount(), GetUInt16BE(bytes.data() + 76)) << name;
    if (file.GetRowCount() > 0) {
      ASSERT_TRUE(file.SelectRow(0));
      EXPECT_EQ(file.GetValueText(0, 0), "") << name;
    }
  }
}

TEST_F(PdbTableFileTest, EveryTypeSurvivesGenerationAndTransferText) {
  using test::Value;
  std::vector<test::Column> columns = {
      {"Text", 1, 50},     {"Num", 2, 10, 2}, {"Dbl", 8, 15}, {"Real", 7, 7},  {"Int", 4, 10},
      {"Small", 5, 5},     {"Stamp", 93, 23}, {"Time", 10, 8}, {"Day", 9, 10}, {"Sbyte", -26, 3},
      {"Flag", -7, 1},     {"Uint", -18, 10}, {"Ushort", -17, 5}, {"Tiny", -6, 3}};
  // The first row goes to the limits of the integer types. Its date is in 2031, 127 years after
  // 1904 and so the last year that fits in 7 bits. The second row is NULL throughout.
  std::vector<std::vector<Value>> rows = {
      {std::string("line\r\none\tend"), std::string("-12.50"), -2.25, 0.5, int64_t{-2147483647 - 1},
       int64_t{-32768}, test::TimestampValue{2024, 2, 29, 23, 59, 58, 0}, test::TimeValue{13, 45, 10},
       test::DateValue{2031, 12, 31}, int64_t{-128}, int64_t{1}, int64_t{4294967295}, int64_t{65535},
       int64_t{255}},
      {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
       std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
       std::monostate{}, std::monostate{}}};
  test::CMemoryTableReader reader(columns, rows);
  CAppContext context;
  context.edition = 3;
  context.currentSql = "Select  *  From \"All\"";
  context.currentTableName = "All";
  GenerationReport report;
  const std::string path = folder_ + "/all.pdb";
  ASSERT_TRUE(GenerateDatabase(reader, path, "All", context, {}, {}, report)) << report.errorText;
  // The second reader looks at the file first, so a mistake shared by the writer and our own
  // reader can still show.
  test::ExpectIndependentReaderAgrees(path);

  CPdbTableFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_EQ(file.GetColumnCount(), 14);
  // Writing drops the CR and turns the tab into five spaces; transfer mode then writes the line
  // feed as CR LF again. The time loses its 10 seconds, because a field of code 7 holds hour and
  // minute.
  const std::vector<std::string> expected = {
      "line\r\none     end", "-12.50", "-2.250000", "0.500000", "-2147483648", "-32768", "02/29/24 23:59:58",
      "13:45", "12/31/31", "-128", "TRUE", "4294967295", "65535", "255"};
  // NULL is stored as the zero value of its type, so a number or flag reads back like a real zero.
  // A zero date or timestamp reads as an empty text, but a zero time as 0:0.
  const std::vector<std::string> expectedNull = {"", "", "0.000000", "0.000000", "0", "0", "",
                                                 "0:0", "", "0", "FALSE", "0", "0", "0"};
  // Field codes differ from the class codes of the columns: class 2 becomes code 11, class 8
  // becomes 2 and class 93 becomes 6.
  const std::vector<uint16_t> codes = {1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14};
  for (int16_t column = 0; column < 14; ++column) {
    EXPECT_EQ(file.GetColumnName(column), columns[column].name);
    EXPECT_EQ(file.GetColumnType(column), codes[column]) << columns[column].name;
    EXPECT_EQ(file.GetColumnSize(column), columns[column].size) << columns[column].name;
    EXPECT_EQ(file.GetColumnDecimals(column), columns[column].decimals) << columns[column].name;
    ASSERT_TRUE(file.SelectRow(0));
    EXPECT_EQ(file.ValueText(file.GetCurrentRecordOffset(), column, ValueTextMode::Transfer), expected[column])
        << columns[column].name;
    ASSERT_TRUE(file.SelectRow(1));
    EXPECT_EQ(file.ValueText(file.GetCurrentRecordOffset(), column, ValueTextMode::Transfer), expectedNull[column])
        << columns[column].name;
  }
}

}  // namespace
}  // namespace tavrin
