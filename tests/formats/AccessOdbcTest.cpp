// Access details through the driver manager and the desktop-file driver:
// Byte columns deliver 0-255 and say they are unsigned, Replication IDs are
// described as wide as their "{...}" text, tables whose columns changed
// after rows were stored are read, and a database that holds only links to
// tables of other files says so.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/formats/MdbEditTable.h"
#include "tests/formats/ReferenceReader.h"
#include "tests/odbc-driver/OdbcTestSupport.h"

namespace tavrin {
namespace {

const char* kAccessDriver = "Microsoft Access Driver (*.mdb)";

// Gives an empty path when the file is absent, which the tests turn into a skip instead of a
// failure.
std::filesystem::path Fixture(const std::string& name) {
  for (const auto& f : test::FixtureFiles("mdb", ".mdb"))
    if (f.filename() == name) return f;
  return {};
}

TEST(AccessOdbc, ByteColumnsAreUnsignedAndGuidsAreDescribedAsTheirText) {
  std::filesystem::path source = Fixture("testV2000.mdb");
  if (source.empty()) GTEST_SKIP() << "testV2000.mdb is absent";
  std::string error;
  // The byte C8 is 200 unsigned but -56 signed, so any step that treats the column as signed shows
  // up. The edit goes into byte.mdb, the file opened next.
  ASSERT_TRUE(test::SetAccessFixedValue(source.string(), "byte.mdb", "Table1", 0, "C", "\xC8", error)) << error;
  test::Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kAccessDriver, "byte.mdb"))) << c.LastDiag().message;

  test::Statement s(c);
  // The column is selected three times so that each copy can be read with a different target type.
  // Descending order brings 200 to the first row only if the sort is unsigned too; as -56 it would
  // fall behind any value from 0 up.
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT C, C, C FROM Table1 ORDER BY C DESC"))) << s.LastDiag().message;
  SQLLEN isUnsigned = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttribute(s.h(), 1, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned)));
  EXPECT_EQ(isUnsigned, SQL_TRUE);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s.h())));
  unsigned char tiny = 0, byDefault = 0;
  SQLLEN ind = 0;
  // SQL_C_TINYINT does not state a sign, so the driver has to take it from the column.
  EXPECT_EQ(SQLGetData(s.h(), 1, SQL_C_TINYINT, &tiny, 1, &ind), SQL_SUCCESS) << s.LastDiag().message;
  EXPECT_EQ(tiny, 200);
  // With SQL_C_DEFAULT the driver picks the C type from the column's type, and one unsigned byte
  // must come out.
  EXPECT_EQ(SQLGetData(s.h(), 2, SQL_C_DEFAULT, &byDefault, 1, &ind), SQL_SUCCESS) << s.LastDiag().message;
  EXPECT_EQ(byDefault, 200);
  EXPECT_EQ(s.GetText(3), "200");
  // A signed one-byte target still refuses what it cannot hold.
  test::Statement signedTarget(c);
  ASSERT_TRUE(SQL_SUCCEEDED(signedTarget.Exec("SELECT C FROM Table1 ORDER BY C DESC")));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(signedTarget.h())));
  signed char small = 0;
  // SQL_C_STINYINT holds -128 to 127, so 200 must give state 22003, numeric value out of range,
  // and not wrap to -56.
  EXPECT_EQ(SQLGetData(signedTarget.h(), 1, SQL_C_STINYINT, &small, 1, &ind), SQL_ERROR);
  EXPECT_EQ(signedTarget.LastDiag().state, "22003");

  test::Statement guid(c);
  ASSERT_TRUE(SQL_SUCCEEDED(guid.Exec("SELECT data FROM Table4"))) << guid.LastDiag().message;
  SQLSMALLINT type = 0, decimals = 0, nullable = 0, nameLength = 0;
  SQLULEN size = 0;
  SQLCHAR name[64];
  ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(guid.h(), 1, name, sizeof name, &nameLength, &type, &size, &decimals, &nullable)));
  EXPECT_EQ(type, SQL_GUID);
  // 32 hexadecimal digits, 4 hyphens and 2 braces make 38. A buffer sized from a smaller
  // description would cut the text.
  EXPECT_EQ(size, 38u);
  // Rows without a value are passed over; the width is checked on the others.
  for (const auto& row : guid.FetchAll())
    if (row[0]) {
      EXPECT_EQ(row[0]->size(), 38u) << *row[0];
    }
}

// A table that lost its first and fifth columns after its rows were stored.
TEST(AccessOdbc, ATableWithADeletedColumnIsRead) {
  std::filesystem::path source = Fixture("testV1997.mdb");
  if (source.empty()) GTEST_SKIP() << "testV1997.mdb is absent";
  std::string error;
  // The two drops are chained through files: the first writes dropped1.mdb, the second reads it
  // and writes dropped.mdb.
  ASSERT_TRUE(test::DropAccessColumn(source.string(), "dropped1.mdb", "Table1", "A", error)) << error;
  ASSERT_TRUE(test::DropAccessColumn("dropped1.mdb", "dropped.mdb", "Table1", "E", error)) << error;
  test::Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kAccessDriver, "dropped.mdb"))) << c.LastDiag().message;
  test::Statement s(c);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT * FROM Table1 ORDER BY D"))) << s.LastDiag().message;
  EXPECT_EQ(s.ColumnNames(), (std::vector<std::string>{"B", "C", "D", "F", "G", "H", "I"}));
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "hijklmnop");
  EXPECT_EQ(rows[1][2], "222");
  // Without A and E, index 3 is F. A reader that still counted the deleted columns would deliver a
  // neighbour's value here, while index 0 alone would not reveal an error after E.
  EXPECT_EQ(rows[1][3], "444.555");
}

TEST(AccessOdbc, DateLiteralsAndEscapesCompareDateTimesAsDates) {
  std::filesystem::path source = Fixture("testV1997.mdb");
  if (source.empty()) GTEST_SKIP() << "testV1997.mdb is absent";
  test::Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kAccessDriver, source.string()))) << c.LastDiag().message;
  // The # signs mark an Access date literal. Only one row may lie before it, so G has to be
  // compared as a date.
  auto early = test::Query(c, "SELECT [A] FROM [Table1] WHERE [G] < #1/1/1980#");
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0][0], "abcdefg");
  // Two ODBC escapes in one statement, a function call and a timestamp, both of which must be
  // translated before the query runs.
  auto late = test::Query(c, "SELECT {fn UCASE(A)} FROM Table1 WHERE G >= {ts '1981-12-12 00:00:00'}");
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0][0], "A");
}

TEST(AccessOdbc, ADatabaseOfLinkedTablesSaysWhereTheTablesAre) {
  std::filesystem::path source = Fixture("linked.mdb");
  if (source.empty()) GTEST_SKIP() << "linked.mdb is absent";
  test::Connection c;
  SQLRETURN rc = c.Open(kAccessDriver, source.string());
  ASSERT_TRUE(SQL_SUCCEEDED(rc)) << c.LastDiag().message;
  test::Statement s(c);
  SQLCHAR types[] = "TABLE";
  // Null catalog, schema and table names set no limit; only the type list narrows the result.
  rc = SQLTables(s.h(), nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS);
  // An empty list alone would look like an empty database, so the call succeeds with a warning
  // that carries the explanation.
  EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
  // Read before FetchAll, because the next call on a statement handle discards its diagnostics.
  test::Diag d = s.LastDiag();
  EXPECT_EQ(d.state, "01000");
  EXPECT_NE(d.message.find("links"), std::string::npos) << d.message;
  EXPECT_NE(d.message.find("Table1 (in C:\\db\\linkee1.mdb)"), std::string::npos) << d.message;
  EXPECT_NE(d.message.find("table2 (in C:\\db\\linkee2.mdb)"), std::string::npos) << d.message;
  // The links are named in the message only; they are not listed as tables.
  EXPECT_TRUE(s.FetchAll().empty());
}

}  // namespace
}  // namespace tavrin
