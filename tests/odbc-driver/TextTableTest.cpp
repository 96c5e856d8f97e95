// Text tables: RFC 4180 quoting, encodings, delimiters, line ends, type
// inference and schema.ini.
#include <gtest/gtest.h>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Puts one file into a new folder, opens the folder as a text data source and returns the file's
// rows. Without a schema no schema.ini is written, so format and types come from the data. A
// failed open is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The table name is quoted because of the dot in it.
Rows ReadText(const std::string& fileName, const std::string& content, const std::string& schema = "") {
  auto folder = FreshFolder("text");
  WriteFile(folder / fileName, content);
  if (!schema.empty()) WriteFile(folder / "schema.ini", schema);
  Connection c;
  EXPECT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, folder.string()))) << c.LastDiag().message;
  return Query(c, "SELECT * FROM \"" + fileName + "\"");
}

// A cell of an expected row, to stand beside std::nullopt for NULL. The pointer must not be null,
// as std::string is built from it.
std::optional<std::string> S(const char* s) { return std::string(s); }

TEST(TextTable, ParsesQuotingEncodingsDelimitersAndLineEnds) {
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    Rows expected;
  };
  // Points that are easy to miss: the short row "4" is filled up with NULLs to the three columns
  // of the header. The empty line between two CRs gives no row. In s.txt the comma in "1;x,y" must
  // not win over the semicolon. A lone E9 byte is not valid UTF-8, so it is read as Windows-1252
  // and comes back as the UTF-8 bytes C3 A9.
  const Case cases[] = {
      {"quoted commas, doubled quotes, line breaks", "q.csv",
       "a,b,c\r\n\"x, y\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n",
       {{S("x, y"), S("say \"hi\""), S("two\nlines")}}},
      {"empty field is NULL, missing fields too", "n.csv", "a,b,c\n1,,3\n4\n", {{S("1"), std::nullopt, S("3")}, {S("4"), std::nullopt, std::nullopt}}},
      {"CR line ends and empty lines", "cr.csv", "a,b\r1,2\r\r3,4\r", {{S("1"), S("2")}, {S("3"), S("4")}}},
      {"byte-order mark", "bom.csv", "\xEF\xBB\xBFname\nJos\xC3\xA9\n", {{S("Jos\xC3\xA9")}}},
      {"Windows-1252 when not UTF-8", "w.csv", "name\nJos\xE9\n", {{S("Jos\xC3\xA9")}}},
      {"semicolons sniffed in a .txt", "s.txt", "a;b\n1;x,y\n2;z\n", {{S("1"), S("x,y")}, {S("2"), S("z")}}},
      {"tabs sniffed in a .txt", "t.txt", "a\tb\n1\tx\n", {{S("1"), S("x")}}},
      {"bars sniffed in a .txt", "b.txt", "a|b|c\n1|2|3\n", {{S("1"), S("2"), S("3")}}},
  };
  for (const Case& c : cases) {
    Rows rows = ReadText(c.file, c.content);
    EXPECT_EQ(rows, c.expected) << c.what;
  }
}

TEST(TextTable, ColumnTypesComeFromTheData) {
  auto folder = FreshFolder("types");
  // Each column is shaped to force one type. 12345678901 is above the 32-bit limit of 2147483647,
  // so "big" cannot be an INTEGER. In "real" the 1.5 decides although the other value is 2.
  // "stamp" mixes a space and a T as separator.
  WriteFile(folder / "t.csv",
            "int,big,real,day,stamp,text,empty,,name\n"
            "1,12345678901,1.5,2004-05-17,2004-05-17 10:20:30,abc,,x,a\n"
            "-20,2,2,1999-12-31,2000-01-01T00:00:00,abcdef,,y,b\n");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, folder.string())));
  Statement s(c);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT * FROM \"t.csv\"")));
  struct Expected {
    const char* name;
    SQLSMALLINT type;
    SQLULEN size;
  };
  // The size of a text column is its longest value, 6 for "abcdef", and 255 when it has no values
  // at all. NUMERIC takes the digit count, 11. The eighth header field is blank, so that column is
  // named F8 after its position.
  const Expected expected[] = {{"int", SQL_INTEGER, 10},        {"big", SQL_NUMERIC, 11},     {"real", SQL_DOUBLE, 15},
                               {"day", SQL_TYPE_DATE, 10},      {"stamp", SQL_TYPE_TIMESTAMP, 19}, {"text", SQL_VARCHAR, 6},
                               {"empty", SQL_VARCHAR, 255},     {"F8", SQL_VARCHAR, 1},       {"name", SQL_VARCHAR, 1}};
  ASSERT_EQ(s.ColumnCount(), 9);
  for (SQLUSMALLINT i = 0; i < 9; ++i) {
    SQLCHAR name[64];
    SQLSMALLINT length, type, decimals, nullable;
    SQLULEN size;
    // ODBC numbers columns from 1, the array from 0.
    SQLDescribeCol(s.h(), i + 1, name, sizeof name, &length, &type, &size, &decimals, &nullable);
    EXPECT_STREQ(reinterpret_cast<char*>(name), expected[i].name);
    EXPECT_EQ(type, expected[i].type) << expected[i].name;
    EXPECT_EQ(size, expected[i].size) << expected[i].name;
  }
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(*rows[1][4], "2000-01-01 00:00:00");
  EXPECT_EQ(*rows[0][1], "12345678901");
  auto sorted = Query(c, "SELECT int FROM \"t.csv\" ORDER BY int");
  EXPECT_EQ(*sorted[0][0], "-20");
}

TEST(TextTable, SchemaIniOverridesFormatHeaderAndTypes) {
  // Both files lack a header line, so their column names come from here. In fixed.txt the widths 3
  // and 5 cut " 12Alice" into " 12" and "Alice".
  const std::string schema =
      "[data.txt]\nColNameHeader=False\nFormat=Delimited(#)\nCharacterSet=ANSI\n"
      "Col1=Code Text Width 10\nCol2=\"Unit Price\" Currency\nCol3=Sold DateTime\n"
      "[fixed.txt]\nFormat=FixedLength\nColNameHeader=False\nCol1=Id Long Width 3\nCol2=Name Text Width 5\n";
  auto folder = FreshFolder("schema");
  WriteFile(folder / "data.txt", "007#1.5#2004-05-17\nA\xE9#2#\n");
  WriteFile(folder / "fixed.txt", " 12Alice\n  7Bo   \n");
  WriteFile(folder / "schema.ini", schema);
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, folder.string())));
  Statement s(c);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT * FROM \"data.txt\"")));
  EXPECT_EQ(s.ColumnNames(), (std::vector<std::string>{"Code", "Unit Price", "Sold"}));
  SQLSMALLINT type;
  SQLULEN size;
  SQLSMALLINT decimals;
  // Null pointers are allowed for the parts not wanted: the name, its length and the nullability.
  SQLDescribeCol(s.h(), 2, nullptr, 0, nullptr, &type, &size, &decimals, nullptr);
  EXPECT_EQ(type, SQL_NUMERIC);
  EXPECT_EQ(decimals, 4);
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(*rows[0][0], "007");
  // Currency has four decimals, so 1.5 reads as 1.5000.
  EXPECT_EQ(*rows[0][1], "1.5000");
  // A DateTime column shows a bare date with midnight as its time.
  EXPECT_EQ(*rows[0][2], "2004-05-17 00:00:00");
  EXPECT_EQ(*rows[1][0], "A\xC3\xA9");
  EXPECT_FALSE(rows[1][2].has_value());
  // Id is compared as a number, which puts 7 before 12; the padding is gone from both columns.
  auto fixed = Query(c, "SELECT Id, Name FROM \"fixed.txt\" ORDER BY Id");
  ASSERT_EQ(fixed.size(), 2u);
  EXPECT_EQ(*fixed[0][0], "7");
  EXPECT_EQ(*fixed[0][1], "Bo");
  EXPECT_EQ(*fixed[1][1], "Alice");
}

TEST(TextTable, BrokenQuotingGivesAClearDiagnostic) {
  auto folder = FreshFolder("broken");
  WriteFile(folder / "bad.csv", "a,b\n1,\"never closed\n2,3\n");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, folder.string())));
  Statement s(c);
  EXPECT_EQ(s.Exec("SELECT * FROM \"bad.csv\""), SQL_ERROR);
  Diag d = s.LastDiag();
  EXPECT_NE(d.message.find("bad.csv"), std::string::npos) << d.message;
  EXPECT_NE(d.message.find("line 2"), std::string::npos) << d.message;
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// Single-precision values as text: the shortest text of the float, as the
// value was stored (an Access Single arrives as the double of its float).
TEST(TextTable, SinglePrecisionValuesReadAsTheirShortestText) {
  auto folder = FreshFolder("single");
  // The first number is the double of the float nearest to 43.32. Floats near 834573 are 0.0625
  // apart and those near 8540981760 are 512 apart, so the shorter texts -834573.8 and -8540982000
  // still lead back to the same floats.
  WriteFile(folder / "r.csv", "v\n43.31999969482422\n-834573.8125\n-8540981760\n0.1\n");
  WriteFile(folder / "schema.ini", "[r.csv]\nColNameHeader=True\nFormat=CSVDelimited\nCol1=v Single\n");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, folder.string())));
  auto rows = Query(c, "SELECT v FROM \"r.csv\"");
  ASSERT_EQ(rows.size(), 4u);
  // Comparing the optional itself makes a NULL cell fail the check instead of being dereferenced.
  EXPECT_EQ(rows[0][0], "43.32");
  EXPECT_EQ(rows[1][0], "-834573.8");
  EXPECT_EQ(rows[2][0], "-8540982000");
  EXPECT_EQ(rows[3][0], "0.1");
}

}  // namespace
}  // namespace tavrin::test
