// dBase tables the driver once refused or read wrong: the code page of an
// unmarked table, FoxBASE (dBase II layout) tables, a missing memo file, a
// table without fields, Visual FoxPro varbinary lengths, binary memos that
// hold end-of-text bytes, and dBase 7 doubles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/odbc-driver/OdbcTestSupport.h"

namespace tavrin::test {
namespace {

std::string Le16(unsigned v) { return std::string({char(v & 0xFF), char((v >> 8) & 0xFF)}); }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A double as dBase 7 stores it: big-endian, sign bit flipped.
std::string Dbase7Double(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
  std::string out;
  for (int i = 7; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

std::string FirstValue(const Connection& c, const std::string& sql) {
  auto rows = Query(c, sql);
  if (rows.empty() || rows[0].empty()) return "<no row>";
  return rows[0][0].value_or("<null>");
}

TEST(DbaseCodePages, AnUnmarkedTableIsReadInTheCodePageItsBytesFit) {
  auto folder = FreshFolder("unmarked");
  // Language driver 0; "penedès" and "Müller" as DOS (850) and as Windows (1252) texts.
  WriteFile(folder / "dos.dbf", MakeDbf({{"NAME", 'C', 12}}, {{"pened\x8As"}, {"M\x81ller"}}, 0x03, 0x00));
  WriteFile(folder / "win.dbf", MakeDbf({{"NAME", 'C', 12}}, {{"pened\xE8s"}, {"M\xFCller"}}, 0x03, 0x00));
  WriteFile(folder / "utf.dbf", MakeDbf({{"NAME", 'C', 12}}, {{"pened\xC3\xA8s"}}, 0x03, 0x00));
  // The same DOS bytes, with the code page named beside the table, and forced by the user.
  WriteFile(folder / "named.dbf", MakeDbf({{"NAME", 'C', 12}}, {{"pened\x8As"}}, 0x03, 0x00));
  WriteFile(folder / "NAMED.CPG", "ANSI 1252\r\n");
  WriteFile(folder / "forced.dbf", MakeDbf({{"NAME", 'C', 12}}, {{"\xD0\xE0\xE7"}}, 0x03, 0x00));
  WriteFile(folder / "schema.ini", "[forced.dbf]\nCharacterSet=1251\n");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  EXPECT_EQ(FirstValue(c, "SELECT NAME FROM dos WHERE NAME LIKE 'p%'"), "penedès");
  EXPECT_EQ(FirstValue(c, "SELECT NAME FROM dos WHERE NAME LIKE 'M%'"), "Müller");
  EXPECT_EQ(FirstValue(c, "SELECT NAME FROM win WHERE NAME LIKE 'p%'"), "penedès");
  EXPECT_EQ(FirstValue(c, "SELECT NAME FROM win WHERE NAME LIKE 'M%'"), "Müller");
  EXPECT_EQ(FirstValue(c, "SELECT NAME FROM utf"), "penedès");
  EXPECT_EQ(FirstValue(c, "SELECT NAME FROM named"), "penedŠs");
  EXPECT_EQ(FirstValue(c, "SELECT NAME FROM forced"), "Раз");
}

// A dBase 7 table names its language driver in its header ("DB866RU0"):
// that decides, not a guess from the bytes.
TEST(DbaseCodePages, TheDbase7LanguageDriverNameDecides) {
  std::string h(68, '\0');
  h[0] = 0x04;
  h.replace(4, 4, Le32(1));
  const unsigned headerLength = 68 + 2 * 48 + 1, recordLength = 1 + 12 + 8;
  h.replace(8, 2, Le16(headerLength));
  h.replace(10, 2, Le16(recordLength));
  h.replace(32, 8, "DB866RU0");
  auto field = [](const std::string& name, char type, int length) {
    std::string d(48, '\0');
    d.replace(0, name.size(), name);
    d[32] = type;
    d[33] = static_cast<char>(length);
    return d;
  };
  h += field("NAME", 'C', 12) + field("AMOUNT", 'O', 8) + "\x0D";
  std::string name = "\x8F\xE0\xA8\xA2\xA5\xE2";
  name.resize(12, ' ');
  h += " " + name + Dbase7Double(-12.5) + "\x1A";
  auto folder = FreshFolder("dbase7");
  WriteFile(folder / "level7.dbf", h);
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  auto rows = Query(c, "SELECT NAME, AMOUNT FROM level7");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Привет");
  EXPECT_EQ(rows[0][1], "-12.5");
}

TEST(DbaseVariants, FoxBaseTablesAreReadAndNotWritten) {
  auto source = FixturesFolder("dbf") / "infused-dbf" / "dbase_02.dbf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "dbase_02.dbf is absent";
  auto folder = FreshFolder("foxbase");
  std::filesystem::copy_file(source, folder / "dbase_02.dbf");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Statement s(c);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT * FROM dbase_02"))) << s.LastDiag().message;
  auto names = s.ColumnNames();
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names[0], "EMP:NMBR");
  EXPECT_EQ(names[13], "START:PAY");
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0][0], "2");
  EXPECT_EQ(rows[0][1], "Stegman");
  EXPECT_EQ(rows[0][2], "Joe");
  EXPECT_EQ(rows[0][4], "LAWNDALE");
  EXPECT_EQ(rows[0][12], "6.000");
  Statement update(c);
  EXPECT_FALSE(SQL_SUCCEEDED(update.Exec("UPDATE dbase_02 SET LAST = 'X'")));
  EXPECT_NE(update.LastDiag().message.find("read-only"), std::string::npos) << update.LastDiag().message;
}

TEST(DbaseVariants, AMissingMemoFileLeavesMemosEmptyWithAWarning) {
  auto folder = FreshFolder("nomemo");
  WriteFile(folder / "notes.dbf", MakeDbf({{"NAME", 'C', 6}, {"NOTE", 'M', 10}}, {{"one", "         1"}, {"two", ""}}, 0x83));
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Statement s(c);
  EXPECT_EQ(s.Exec("SELECT NAME, NOTE FROM notes ORDER BY NAME"), SQL_SUCCESS_WITH_INFO);
  Diag d = s.LastDiag();
  EXPECT_EQ(d.state, "01000");
  EXPECT_NE(d.message.find("memo file"), std::string::npos) << d.message;
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "one");
  EXPECT_FALSE(rows[0][1].has_value());
  // Writing the table back would lose the memo texts it refers to.
  Statement update(c);
  EXPECT_FALSE(SQL_SUCCEEDED(update.Exec("UPDATE notes SET NAME = 'uno' WHERE NAME = 'one'")));
  EXPECT_NE(update.LastDiag().message.find("memo file"), std::string::npos) << update.LastDiag().message;
}

// Its records (deletion flags only) still count, as other readers count them.
TEST(DbaseVariants, ATableWithoutFieldsIsReadWithNoColumns) {
  auto folder = FreshFolder("nofields");
  WriteFile(folder / "empty.dbf", MakeDbf({}, {{}, {}}));
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Statement s(c);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT COUNT(*) FROM empty"))) << s.LastDiag().message;
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "2");
  Statement columns(c);
  SQLCHAR table[] = "empty";
  ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(columns.h(), nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0)));
  EXPECT_TRUE(columns.FetchAll().empty());
}

TEST(DbaseVariants, BinaryValuesKeepTheirStoredLengthAndDbase7DoublesTheirValue) {
  auto folder = FreshFolder("binary");
  // Visual FoxPro: RAW is varbinary(4); _NullFlags bit 0 marks it shorter, its length in its last byte.
  WriteFile(folder / "fox.dbf", MakeDbf({{"RAW", 'Q', 4}, {"_NullFlags", '0', 1}},
                                        {{std::string("\xAB\xCD\x00\x02", 4), "\x01"}, {"\x01\x02\x03\x04", "\x00"}}, 0x30));
  // dBase IV memo file: a picture holding 0x1A and 0x1F bytes, its length in the block header.
  std::string picture("\x89PNG\x1A\x1F\x00\x1A\x01", 9);
  std::string dbt(512, '\0');
  dbt.replace(0, 4, Le32(2));
  dbt.replace(20, 2, Le16(512));
  std::string block = std::string("\xFF\xFF\x08\x00", 4) + Le32(static_cast<std::uint32_t>(8 + picture.size())) + picture;
  block.resize(512, '\0');
  dbt += block;
  WriteFile(folder / "pics.dbf", MakeDbf({{"PIC", 'B', 10}, {"TEXT", 'M', 10}}, {{"         1", ""}}, 0x8B));
  WriteFile(folder / "pics.dbt", dbt);
  // dBase 7 doubles, also under a dBase III header.
  WriteFile(folder / "dbl.dbf", MakeDbf({{"D", 'O', 8}}, {{Dbase7Double(1.0)}, {Dbase7Double(-2.5)}}, 0x03));
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  auto fox = Query(c, "SELECT RAW FROM fox");
  ASSERT_EQ(fox.size(), 2u);
  EXPECT_EQ(fox[0][0], "ABCD");
  EXPECT_EQ(fox[1][0], "01020304");
  EXPECT_EQ(FirstValue(c, "SELECT PIC FROM pics"), "89504E471A1F001A01");
  auto doubles = Query(c, "SELECT D FROM dbl");
  ASSERT_EQ(doubles.size(), 2u);
  EXPECT_EQ(doubles[0][0], "1");
  EXPECT_EQ(doubles[1][0], "-2.5");
}

}  // namespace
}  // namespace tavrin::test
