// Queries over dBase tables: declared types as the driver describes them,
// joins and the nested count, scrolling, conversions and diagnostics.
#include <gtest/gtest.h>

#include <cstring>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

// Writes small dBase, FoxPro and text files byte by byte, reads them back through the ODBC driver
// manager and compares types, values, return codes and SQLSTATEs. The fixture rebuilds its two
// tables and opens conn_ before each of its tests, and a test puts one or more Statement objects
// on that connection. The tests outside the fixture make a folder and a Connection of their own,
// writing the files before they open it. Many expected numbers follow from the rows in SetUp, so a
// change there reaches the counts, sums and cursor positions below.
class DbaseQuery : public ::testing::Test {
 protected:
  // A failed assertion in here is fatal, so the test body does not run on a connection that never
  // opened.
  void SetUp() override {
    folder_ = FreshFolder("query");
    // The last flag marks record 4 as deleted, which is why the tests count three orders and not
    // four. Blank fields and the "?" in PAID are there to come back as NULL. NOTE holds a memo
    // block number, right-aligned in ten characters.
    WriteFile(folder_ / "orders.dbf",
              MakeDbf({{"ID", 'N', 5}, {"CUSTOMER", 'C', 20}, {"AMOUNT", 'N', 10, 2}, {"RATE", 'F', 12, 4},
                       {"ORDERED", 'D', 8}, {"PAID", 'L', 1}, {"BIGNUM", 'N', 12}, {"NOTE", 'M', 10}},
                      {{"    1", "Ann", "     12.50", "      0.2500", "20040517", "T", "123456789012", "         1"},
                       {"    2", "Bob", "    100.00", "      1.5000", "19991231", "F", "           7", "          "},
                       {"    3", "Ann", "      7.25", "            ", "        ", "?", "            ", "         2"},
                       {"    4", "Gone", "      1.00", "            ", "        ", "F", "            ", "          "}},
                      0x83, 0x03, {false, false, false, true}));
    // The order of the texts matters: they land in blocks 1 and 2, the numbers that the NOTE
    // fields of orders 1 and 3 hold.
    WriteFile(folder_ / "orders.dbt", MakeDbt({"first memo", "second\r\nmemo"}));
    // Cy has no order, so an inner join must leave Bath out.
    WriteFile(folder_ / "customers.dbf",
              MakeDbf({{"NAME", 'C', 20}, {"TOWN", 'C', 15}}, {{"Ann", "Ely"}, {"Bob", "Wells"}, {"Cy", "Bath"}}));
    ASSERT_TRUE(SQL_SUCCEEDED(conn_.Open(kDbaseDriver, folder_.string()))) << conn_.LastDiag().message;
  }
  std::filesystem::path folder_;
  Connection conn_;
};

TEST_F(DbaseQuery, ColumnsAreDescribedWithTheirSourceTypes) {
  struct Expected {
    const char* name;
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT decimals;
  };
  // ID and BIGNUM are both N fields without decimals, but the width decides the type: five digits
  // fit a 32-bit integer, while twelve, as in 123456789012, do not and stay SQL_NUMERIC. RATE is
  // an F field and becomes a double, so its four declared decimals are not reported.
  const Expected expected[] = {
      {"ID", SQL_INTEGER, 10, 0},          {"CUSTOMER", SQL_VARCHAR, 20, 0},       {"AMOUNT", SQL_NUMERIC, 10, 2},
      {"RATE", SQL_DOUBLE, 15, 0},         {"ORDERED", SQL_TYPE_DATE, 10, 0},      {"PAID", SQL_BIT, 1, 0},
      {"BIGNUM", SQL_NUMERIC, 12, 0},      {"NOTE", SQL_LONGVARCHAR, 1073741823, 0},
  };
  Statement s(conn_);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT * FROM orders")));
  ASSERT_EQ(s.ColumnCount(), 8);
  for (SQLUSMALLINT i = 0; i < 8; ++i) {
    SQLCHAR name[64];
    SQLSMALLINT length, type, decimals, nullable;
    SQLULEN size;
    // ODBC numbers result columns from 1 and the expected array from 0, hence i + 1.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(s.h(), i + 1, name, sizeof name, &length, &type, &size, &decimals, &nullable)));
    EXPECT_STREQ(reinterpret_cast<char*>(name), expected[i].name);
    EXPECT_EQ(type, expected[i].type) << expected[i].name;
    EXPECT_EQ(size, expected[i].size) << expected[i].name;
    EXPECT_EQ(decimals, expected[i].decimals) << expected[i].name;
  }
  // The catalog gives the same types.
  Statement cols(conn_);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(cols.h(), nullptr, 0, nullptr, 0, (SQLCHAR*)"orders", SQL_NTS, nullptr, 0)));
  auto rows = cols.FetchAll();
  ASSERT_EQ(rows.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    // Counted from 0, fields 3, 4 and 6 of a SQLColumns row are COLUMN_NAME, DATA_TYPE and
    // COLUMN_SIZE. They arrive as text, so the expected numbers are turned into strings first.
    EXPECT_EQ(*rows[i][3], expected[i].name);
    EXPECT_EQ(*rows[i][4], std::to_string(expected[i].type)) << expected[i].name;
    EXPECT_EQ(*rows[i][6], std::to_string(expected[i].size)) << expected[i].name;
  }
}

TEST_F(DbaseQuery, TheCatalogDescribesColumnsWithoutReadingRows) {
  // The columns come from the header alone: rows are read when a statement
  // first needs them, so rows changed in the file after SQLColumns are the
  // ones the statement sees.
  const std::vector<DbfFieldSpec> fields = {{"CODE", 'C', 8}, {"QTY", 'N', 6}};
  WriteFile(folder_ / "stock.dbf", MakeDbf(fields, {{"old", "     1"}, {"old", "     2"}}));
  Connection conn;  // the folder's tables as they are now
  ASSERT_TRUE(SQL_SUCCEEDED(conn.Open(kDbaseDriver, folder_.string()))) << conn.LastDiag().message;
  Statement cols(conn);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(cols.h(), nullptr, 0, nullptr, 0, (SQLCHAR*)"stock", SQL_NTS, nullptr, 0)));
  auto rows = cols.FetchAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(*rows[0][3], "CODE");
  EXPECT_EQ(*rows[1][3], "QTY");
  EXPECT_EQ(*rows[1][4], std::to_string(SQL_INTEGER));
  // The fields and the number of rows stay the same, so the description already given still fits
  // the file and only the values can tell old rows from new.
  WriteFile(folder_ / "stock.dbf", MakeDbf(fields, {{"new", "     7"}, {"new", "     8"}}));
  auto values = Query(conn, "SELECT CODE, QTY FROM stock");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(*values[0][0], "new");
  EXPECT_EQ(*values[1][1], "8");
  // Every table of the folder in one call.
  Statement all(conn);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(all.h(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)));
  // The sum is customers with 2 columns, orders with 8 and stock with 2.
  EXPECT_EQ(all.FetchAll().size(), 2u + 8u + 2u);
}

TEST_F(DbaseQuery, ValuesAsTextLeaveOutDeletedRecordsAndKeepNulls) {
  auto rows = Query(conn_, "SELECT ID, CUSTOMER, AMOUNT, RATE, ORDERED, PAID, BIGNUM, NOTE FROM orders ORDER BY ID");
  ASSERT_EQ(rows.size(), 3u);
  // Shows NULL as a visible word, so an unexpected NULL fails the comparison instead of
  // dereferencing an empty optional.
  auto v = [&](std::size_t r, std::size_t c) { return rows[r][c].value_or("<null>"); };
  EXPECT_EQ(v(0, 0), "1");
  EXPECT_EQ(v(0, 1), "Ann");
  EXPECT_EQ(v(0, 2), "12.50");
  // RATE is a double, so "0.2500" loses its trailing zeros, while the numeric AMOUNT above keeps
  // its two decimals as "12.50".
  EXPECT_EQ(v(0, 3), "0.25");
  EXPECT_EQ(v(0, 4), "2004-05-17");
  EXPECT_EQ(v(0, 5), "1");
  EXPECT_EQ(v(0, 6), "123456789012");
  EXPECT_EQ(v(0, 7), "first memo");
  EXPECT_EQ(v(1, 2), "100.00");
  EXPECT_EQ(v(1, 5), "0");
  // A blank memo number means that there is no memo, and it reads as NULL rather than as empty
  // text.
  EXPECT_EQ(v(1, 7), "<null>");
  EXPECT_EQ(v(2, 3), "<null>");
  EXPECT_EQ(v(2, 4), "<null>");
  // The "?" stored in PAID is neither true nor false, so it must not turn into "0".
  EXPECT_EQ(v(2, 5), "<null>");
  EXPECT_EQ(v(2, 7), "second\r\nmemo");
}

TEST_F(DbaseQuery, JoinsGroupingOrderingAndTheNestedCount) {
  // Ann's orders add up to 12.50 + 7.25 = 19.75 and Bob's single one to 100.00, so descending
  // order puts Wells first. The sums come back without the column's fixed two decimals, as "100".
  auto joined = Query(conn_,
                      "SELECT c.TOWN, SUM(o.AMOUNT) AS total FROM orders o JOIN customers c ON c.NAME = o.CUSTOMER "
                      "GROUP BY c.TOWN ORDER BY total DESC");
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(*joined[0][0], "Wells");
  EXPECT_EQ(*joined[0][1], "100");
  EXPECT_EQ(*joined[1][0], "Ely");
  EXPECT_EQ(*joined[1][1], "19.75");

  Statement s(conn_);
  // Orders 1 (12.50) and 2 (100.00) pass the filter and 7.25 does not. The inner query has an
  // alias without AS and a quoted lower-case table name, and both must parse.
  ASSERT_EQ(s.Exec("SELECT COUNT(*) FROM (Select * from \"orders\" where AMOUNT > 10) SQLRecordCountTb"), SQL_SUCCESS);
  // Starts at a value no count can have, so a fetch that leaves the bound variable alone is
  // noticed.
  SQLINTEGER count = -1;
  SQLLEN indicator = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLBindCol(s.h(), 1, SQL_C_SLONG, &count, 0, &indicator)));
  ASSERT_EQ(SQLFetch(s.h()), SQL_SUCCESS);
  EXPECT_EQ(count, 2);
  SQLSMALLINT type = 0;
  SQLDescribeCol(s.h(), 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
  EXPECT_EQ(type, SQL_INTEGER);
}

TEST_F(DbaseQuery, StaticCursorScrollsToAnyRow) {
  Statement s(conn_);
  // A dynamic cursor is not refused but replaced by another type, which the driver reports as
  // 01S02. The state has to be read before the next call on this handle, since that call clears
  // the diagnostics.
  EXPECT_EQ(SQLSetStmtAttr(s.h(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), 0), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(s.LastDiag().state, "01S02");
  EXPECT_EQ(SQLSetStmtAttr(s.h(), SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), 0), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(s.h(), (SQLCHAR*)"SELECT ID FROM orders ORDER BY ID", SQL_NTS)));
  ASSERT_EQ(SQLExecute(s.h()), SQL_SUCCESS);
  SQLINTEGER id = 0;
  SQLLEN indicator = 0;
  SQLBindCol(s.h(), 1, SQL_C_SLONG, &id, 0, &indicator);
  struct Step {
    SQLSMALLINT orientation;
    SQLLEN offset;
    SQLRETURN rc;
    SQLINTEGER id;
  };
  // Each step starts where the one before left the cursor, so the order is part of the test.
  // Absolute -1 counts from the end and gives row 3. Absolute 4 runs past the end and leaves the
  // cursor after the last row, so PRIOR gives 3; absolute 0 leaves it before the first, so NEXT
  // gives 1.
  const Step steps[] = {
      {SQL_FETCH_ABSOLUTE, 3, SQL_SUCCESS, 3}, {SQL_FETCH_ABSOLUTE, 1, SQL_SUCCESS, 1}, {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 2},
      {SQL_FETCH_LAST, 0, SQL_SUCCESS, 3},     {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 2},    {SQL_FETCH_RELATIVE, -1, SQL_SUCCESS, 1},
      {SQL_FETCH_ABSOLUTE, -1, SQL_SUCCESS, 3}, {SQL_FETCH_FIRST, 0, SQL_SUCCESS, 1},   {SQL_FETCH_ABSOLUTE, 4, SQL_NO_DATA, 0},
      {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 3},    {SQL_FETCH_ABSOLUTE, 0, SQL_NO_DATA, 0}, {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 1},
  };
  for (const Step& step : steps) {
    // Clears the bound variable, so a value left from the previous step cannot pass for a fresh
    // one.
    id = 0;
    SQLRETURN rc = SQLFetchScroll(s.h(), step.orientation, step.offset);
    EXPECT_EQ(rc, step.rc) << "orientation " << step.orientation << " offset " << step.offset;
    if (rc == SQL_SUCCESS) {
      EXPECT_EQ(id, step.id) << "orientation " << step.orientation << " offset " << step.offset;
    }
  }
  SQLLEN rowCount = 0;
  SQLRowCount(s.h(), &rowCount);
  EXPECT_EQ(rowCount, 3);
}

TEST_F(DbaseQuery, RowsetsOfSeveralRowsAndARowLimit) {
  Statement s(conn_);
  SQLSetStmtAttr(s.h(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
  // Each fetch now fills two array elements per bound column, so every buffer, indicator and
  // status array below needs at least two entries.
  SQLSetStmtAttr(s.h(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(2), 0);
  SQLULEN fetched = 0;
  SQLUSMALLINT status[2];
  SQLSetStmtAttr(s.h(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  SQLSetStmtAttr(s.h(), SQL_ATTR_ROW_STATUS_PTR, status, 0);
  ASSERT_EQ(s.Exec("SELECT ID, CUSTOMER FROM orders ORDER BY ID"), SQL_SUCCESS);
  SQLINTEGER ids[2];
  // Room for the 20 characters of CUSTOMER and a terminating zero. The buffer length given to
  // SQLBindCol is also the distance from one row's name to the next, so it must be the size of one
  // element and not of the whole array.
  char names[2][21];
  SQLLEN idInd[2], nameInd[2];
  SQLBindCol(s.h(), 1, SQL_C_SLONG, ids, 0, idInd);
  SQLBindCol(s.h(), 2, SQL_C_CHAR, names, sizeof names[0], nameInd);
  ASSERT_EQ(SQLFetchScroll(s.h(), SQL_FETCH_NEXT, 0), SQL_SUCCESS);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_STREQ(names[1], "Bob");
  // Three rows in sets of two leave one for the second fetch. That is still a success, and only
  // the fetched count and the status array show that the second element holds no row.
  ASSERT_EQ(SQLFetchScroll(s.h(), SQL_FETCH_NEXT, 0), SQL_SUCCESS);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(status[0], SQL_ROW_SUCCESS);
  EXPECT_EQ(status[1], SQL_ROW_NOROW);
  EXPECT_EQ(SQLFetchScroll(s.h(), SQL_FETCH_NEXT, 0), SQL_NO_DATA);

  Statement limited(conn_);
  // The limit must be set before execution; it cuts the three live orders to two.
  SQLSetStmtAttr(limited.h(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(2), 0);
  ASSERT_EQ(limited.Exec("SELECT ID FROM orders"), SQL_SUCCESS);
  EXPECT_EQ(limited.FetchAll().size(), 2u);
}

TEST_F(DbaseQuery, GetDataConvertsToTheBoundCTypes) {
  Statement s(conn_);
  // A single row is enough, because the calls below read its columns repeatedly, in any order and
  // as different C types.
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT ID, AMOUNT, RATE, ORDERED, PAID, CUSTOMER FROM orders WHERE ID = 1")));
  ASSERT_EQ(SQLFetch(s.h()), SQL_SUCCESS);
  SQLLEN len = 0;
  signed char tiny = 0;
  ASSERT_EQ(SQLGetData(s.h(), 1, SQL_C_STINYINT, &tiny, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(tiny, 1);
  unsigned short us = 0;
  ASSERT_EQ(SQLGetData(s.h(), 1, SQL_C_USHORT, &us, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(us, 1);
  SQLUINTEGER ul = 0;
  ASSERT_EQ(SQLGetData(s.h(), 1, SQL_C_ULONG, &ul, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(ul, 1u);
  double d = 0;
  ASSERT_EQ(SQLGetData(s.h(), 2, SQL_C_DOUBLE, &d, 0, &len), SQL_SUCCESS);
  EXPECT_DOUBLE_EQ(d, 12.5);
  float f = 0;
  ASSERT_EQ(SQLGetData(s.h(), 3, SQL_C_FLOAT, &f, 0, &len), SQL_SUCCESS);
  EXPECT_FLOAT_EQ(f, 0.25f);
  SQLSMALLINT shortAmount = 0;
  // 12.50 does not fit a whole number, so the fraction is cut off, not rounded: 12 is delivered
  // together with the warning 01S07.
  EXPECT_EQ(SQLGetData(s.h(), 2, SQL_C_SSHORT, &shortAmount, 0, &len), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(s.LastDiag().state, "01S07");
  EXPECT_EQ(shortAmount, 12);
  SQL_DATE_STRUCT date {};
  ASSERT_EQ(SQLGetData(s.h(), 4, SQL_C_TYPE_DATE, &date, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(date.year, 2004);
  EXPECT_EQ(date.month, 5);
  EXPECT_EQ(date.day, 17);
  SQL_TIMESTAMP_STRUCT ts {};
  // A date has no time of day, so the timestamp gets midnight.
  ASSERT_EQ(SQLGetData(s.h(), 4, SQL_C_TYPE_TIMESTAMP, &ts, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(ts.year, 2004);
  EXPECT_EQ(ts.hour, 0);
  SQL_DATE_STRUCT oldDate {};
  ASSERT_EQ(SQLGetData(s.h(), 4, SQL_C_DATE, &oldDate, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(oldDate.day, 17);
  // Starts at neither 0 nor 1, so a bit that was never written shows up.
  unsigned char bit = 9;
  ASSERT_EQ(SQLGetData(s.h(), 5, SQL_C_BIT, &bit, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(bit, 1);
  SQLINTEGER notNumber = 0;
  // "Ann" is no number, hence 22018. The failed call must not use up the column, which is read
  // again from its start further down.
  EXPECT_EQ(SQLGetData(s.h(), 6, SQL_C_SLONG, &notNumber, 0, &len), SQL_ERROR);
  EXPECT_EQ(s.LastDiag().state, "22018");
  // SQL_C_DEFAULT follows the column's type: a date arrives as a date structure.
  SQL_DATE_STRUCT byDefault {};
  ASSERT_EQ(SQLGetData(s.h(), 4, SQL_C_DEFAULT, &byDefault, sizeof byDefault, &len), SQL_SUCCESS);
  EXPECT_EQ(byDefault.month, 5);
  // Character data in pieces: 01004 until the last piece, then no more data.
  char piece[3];
  std::string whole;
  SQLRETURN rc;
  while ((rc = SQLGetData(s.h(), 6, SQL_C_CHAR, piece, sizeof piece, &len)) != SQL_NO_DATA) {
    ASSERT_TRUE(SQL_SUCCEEDED(rc));
    whole += piece;
    if (rc == SQL_SUCCESS) {
      EXPECT_EQ(SQLGetData(s.h(), 6, SQL_C_CHAR, piece, sizeof piece, &len), SQL_NO_DATA);
      break;
    }
    EXPECT_EQ(s.LastDiag().state, "01004");
  }
  EXPECT_EQ(whole, "Ann");
  SQLWCHAR wide[8] = {};
  ASSERT_EQ(SQLGetData(s.h(), 3, SQL_C_WCHAR, wide, sizeof wide, &len), SQL_SUCCESS);
  // The length is in bytes, not characters, and leaves out the terminator: "0.25" is four units of
  // two bytes.
  EXPECT_EQ(len, 8);
  EXPECT_EQ(wide[0], '0');
  EXPECT_EQ(wide[1], '.');
  EXPECT_EQ(wide[3], '5');
  EXPECT_EQ(wide[4], 0);
  SQL_NUMERIC_STRUCT numeric {};
  ASSERT_EQ(SQLGetData(s.h(), 2, SQL_C_NUMERIC, &numeric, sizeof numeric, &len), SQL_SUCCESS);
  EXPECT_EQ(numeric.scale, 2);
  EXPECT_EQ(numeric.sign, 1);
  // The value is an unscaled integer with its lowest byte first: 12.50 at scale 2 is 1250, stored
  // as 0xE2 and 0x04, and 226 + 4 * 256 = 1250.
  EXPECT_EQ(numeric.val[0] | (numeric.val[1] << 8), 1250);
}

TEST_F(DbaseQuery, ParametersAndRowCount) {
  Statement s(conn_);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(s.h(), (SQLCHAR*)"SELECT ID FROM orders WHERE CUSTOMER = ? AND AMOUNT > ?", SQL_NTS)));
  char name[] = "Ann";
  SQLLEN nameLength = SQL_NTS;
  double minimum = 10;
  // The binding keeps addresses, and the values are read at SQLExecute, so name, nameLength and
  // minimum must outlive both executions.
  SQLBindParameter(s.h(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, sizeof name, &nameLength);
  SQLBindParameter(s.h(), 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &minimum, 0, nullptr);
  ASSERT_EQ(SQLExecute(s.h()), SQL_SUCCESS);
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "1");
  // Only the variable changes. Orders 1 (12.50) and 3 (7.25) now both exceed the minimum, where 10
  // let just the first through.
  minimum = 5;
  // SQL_CLOSE ends the open result but keeps the prepared statement and its parameter bindings, so
  // it can be executed again straight away.
  SQLFreeStmt(s.h(), SQL_CLOSE);
  ASSERT_EQ(SQLExecute(s.h()), SQL_SUCCESS);
  EXPECT_EQ(s.FetchAll().size(), 2u);
}

TEST_F(DbaseQuery, WideParametersArriveAsUtf8) {
  Statement s(conn_);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(s.h(), (SQLCHAR*)"SELECT ? FROM orders WHERE ID = 1", SQL_NTS)));
  // "é", a character outside the basic plane, then a high surrogate without its pair.
  SQLWCHAR wide[] = {0x00E9, 0xD83D, 0xDE00, 0xD83D, 'x', 0};
  SQLLEN wideLength = SQL_NTS;
  SQLBindParameter(s.h(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, wide, sizeof wide, &wideLength);
  ASSERT_EQ(SQLExecute(s.h()), SQL_SUCCESS);
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0][0].has_value());
  // 0x00E9 becomes C3 A9. The pair D83D DE00 joins into U+1F600, four bytes in UTF-8. The lone
  // surrogate becomes the replacement character EF BF BD, and the x after it must survive.
  EXPECT_EQ(*rows[0][0], "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

TEST_F(DbaseQuery, DiagnosticsUseStandardStatesAndNameTheObject) {
  struct Case {
    const char* sql;
    const char* state;
    const char* words;
  };
  const Case cases[] = {
      {"SELECT * FROM \"CUSTOMERSLIST\"", "42S02", "could not find the object 'CUSTOMERSLIST'"},
      {"SELECT * FROM orders o JOIN nowhere n ON 1=1", "42S02", "not find the object 'nowhere'"},
      {"SELEKT * FROM orders", "42000", "syntax"},
      {"SELECT NOSUCH FROM orders", "42S22", "NOSUCH"},
      {"CREATE TABLE x (a INTEGER)", "42000", "not supported"},
  };
  for (const Case& c : cases) {
    // A new statement for each case keeps one case's error from being seen in the next.
    Statement s(conn_);
    EXPECT_EQ(s.Exec(c.sql), SQL_ERROR) << c.sql;
    Diag d = s.LastDiag();
    EXPECT_EQ(d.state, c.state) << c.sql << ": " << d.message;
    // Only part of the message is compared, because the driver manager and the driver put their
    // own prefixes before it.
    EXPECT_NE(d.message.find(c.words), std::string::npos) << c.sql << ": " << d.message;
  }
}

TEST(DbaseCodePages, LanguageDriverDecidesTheCodePage) {
  auto folder = FreshFolder("codepages");
  WriteFile(folder / "dos.dbf", MakeDbf({{"NAME", 'C', 10}}, {{"M\x81ller"}}, 0x03, 0x01));      // code page 437
  WriteFile(folder / "win.dbf", MakeDbf({{"NAME", 'C', 10}}, {{"M\xFCller"}}, 0x03, 0x03));      // 1252
  WriteFile(folder / "ru.dbf", MakeDbf({{"NAME", 'C', 10}}, {{"\xCC\xE8\xF0"}}, 0x03, 0xC9));    // 1251
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  // The byte for "ü" differs between the first two files, 0x81 and 0xFC, yet both must give the
  // same UTF-8 text.
  EXPECT_EQ(*Query(c, "SELECT NAME FROM dos")[0][0], "M\xC3\xBCller");
  EXPECT_EQ(*Query(c, "SELECT NAME FROM win")[0][0], "M\xC3\xBCller");
  EXPECT_EQ(*Query(c, "SELECT NAME FROM ru")[0][0], "\xD0\x9C\xD0\xB8\xD1\x80");
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// Lowest byte first, as the binary fields of the table store numbers. The braces build exactly
// four characters, so zero bytes are kept.
std::string Le32(std::uint32_t v) { return std::string({char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}); }
// Highest byte first, the order used in the memo file's header and block headers.
std::string Be32(std::uint32_t v) { return std::string({char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)}); }

// A FoxPro memo file with 64-byte blocks: memos start at block 8.
std::string MakeFpt(const std::vector<std::pair<std::uint32_t, std::string>>& memos) {
  std::string data(512, '\0');
  // The low byte of the block size. The header takes 512 bytes, and 512 / 64 = 8 is the number of
  // the first memo block.
  data[7] = 64;
  for (const auto& [type, bytes] : memos) {
    std::string block = Be32(type) + Be32(static_cast<std::uint32_t>(bytes.size())) + bytes;
    // Rounds up to whole blocks, since a memo must start on a block boundary: "fox memo" with its
    // 8-byte header takes 16 bytes and is padded to 64.
    block.resize((block.size() + 63) / 64 * 64, '\0');
    data += block;
  }
  // The next free block is known only once all memos are in: two memos of one block each give 640
  // / 64 = 10.
  data.replace(0, 4, Be32(static_cast<std::uint32_t>(data.size() / 64)));
  return data;
}

TEST(VisualFoxPro, FieldTypesAndNullFlags) {
  auto folder = FreshFolder("foxpro");
  // Values with zero bytes need an explicit length, or the string would end at the first zero.
  // CASH counts ten-thousandths, so 123450 is 12.3450. WHEN is a Julian day number and
  // milliseconds since midnight: 2453143 is 2004-05-17 and 3600000 is one hour. In row one the
  // flags byte 0x02 marks TAG as shortened, and its last byte, 5, keeps just "short"; in row two
  // 0x04 makes TAG NULL.
  std::string dbf = MakeDbf({{"ID", 'I', 4}, {"CASH", 'Y', 8}, {"WHEN", 'T', 8}, {"RATE", 'B', 8}, {"NOTE", 'M', 4},
                             {"PIC", 'G', 4}, {"RAW", 'Q', 3}, {"TAG", 'V', 10}, {"_NullFlags", '0', 1}},
                            {{Le32(7), Le32(123450) + Le32(0), Le32(2453143) + Le32(3600000), std::string("\0\0\0\0\0\0\x04\x40", 8),
                              Le32(8), Le32(9), std::string("\x01\x02\x03", 3), std::string("short\0\0\0\0\x05", 10), "\x02"},
                             {Le32(static_cast<std::uint32_t>(-2)), std::string(8, '\0'), std::string(8, '\0'), std::string(8, '\0'),
                              Le32(0), Le32(0), std::string(3, '\0'), std::string(10, ' '), "\x04"}},
                            0x30, 0x03);
  // TAG is nullable with a variable length: its flags byte (offset 18 of its
  // descriptor). _NullFlags bits: 0 RAW shorter than its width, 1 TAG
  // shorter (its length in its last byte), 2 TAG is NULL.
  dbf[32 + 7 * 32 + 18] = 0x02;
  WriteFile(folder / "fox.dbf", dbf);
  // Each memo fits one 64-byte block, so they land in blocks 8 and 9, the numbers stored in NOTE
  // and PIC of the first row.
  WriteFile(folder / "fox.fpt", MakeFpt({{1, "fox memo"}, {2, std::string("\xCA\xFE", 2)}}));
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Statement s(c);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT * FROM fox"))) << s.LastDiag().message;
  // The table has nine fields but shows eight columns: _NullFlags is bookkeeping and must stay
  // hidden.
  EXPECT_EQ(s.ColumnNames(), (std::vector<std::string>{"ID", "CASH", "WHEN", "RATE", "NOTE", "PIC", "RAW", "TAG"}));
  const SQLSMALLINT types[] = {SQL_INTEGER, SQL_NUMERIC, SQL_TYPE_TIMESTAMP, SQL_DOUBLE, SQL_LONGVARCHAR, SQL_LONGVARBINARY,
                               SQL_VARBINARY, SQL_VARCHAR};
  for (SQLUSMALLINT i = 0; i < 8; ++i) {
    SQLSMALLINT type = 0;
    SQLDescribeCol(s.h(), i + 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, types[i]) << "column " << i + 1;
  }
  auto rows = s.FetchAll();
  ASSERT_EQ(rows.size(), 2u);
  auto v = [&](std::size_t r, std::size_t col) { return rows[r][col].value_or("<null>"); };
  EXPECT_EQ(v(0, 0), "7");
  EXPECT_EQ(v(0, 1), "12.3450");
  EXPECT_EQ(v(0, 2), "2004-05-17 01:00:00");
  EXPECT_EQ(v(0, 3), "2.5");
  EXPECT_EQ(v(0, 4), "fox memo");
  // Binary data read as character text comes out as two hexadecimal digits a byte.
  EXPECT_EQ(v(0, 5), "CAFE");
  EXPECT_EQ(v(0, 6), "010203");
  EXPECT_EQ(v(0, 7), "short");
  EXPECT_EQ(v(1, 0), "-2");
  // An all-zero date and time is an empty one and reads as NULL, as does memo block 0 below.
  EXPECT_EQ(v(1, 2), "<null>");
  EXPECT_EQ(v(1, 4), "<null>");
  EXPECT_EQ(v(1, 7), "<null>");
}

TEST(DbaseTimes, TimeAndSmallIntegerTargets) {
  auto folder = FreshFolder("times");
  WriteFile(folder / "t.csv", "stamp,small\n2004-05-17 13:45:10,200\n");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, folder.string())));
  Statement s(c);
  // The table name is the file name, and its dot makes the quotes necessary.
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT stamp, small FROM \"t.csv\"")));
  ASSERT_EQ(SQLFetch(s.h()), SQL_SUCCESS);
  SQLLEN len;
  SQL_TIME_STRUCT time {};
  // Taking only the time from a full timestamp drops the date without a warning.
  ASSERT_EQ(SQLGetData(s.h(), 1, SQL_C_TYPE_TIME, &time, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 45);
  EXPECT_EQ(time.second, 10);
  SQL_TIME_STRUCT oldTime {};
  ASSERT_EQ(SQLGetData(s.h(), 1, SQL_C_TIME, &oldTime, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(oldTime.hour, 13);
  unsigned char unsignedTiny = 0;
  ASSERT_EQ(SQLGetData(s.h(), 2, SQL_C_UTINYINT, &unsignedTiny, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(unsignedTiny, 200);
  signed char tiny = 0;
  // 200 fits the unsigned range up to 255 but not the signed one up to 127. SQL_C_TINYINT counts
  // as signed here, so the call fails with 22003 instead of wrapping to a negative number.
  EXPECT_EQ(SQLGetData(s.h(), 2, SQL_C_TINYINT, &tiny, 0, &len), SQL_ERROR);
  EXPECT_EQ(s.LastDiag().state, "22003");
  SQLBIGINT big = 0;
  ASSERT_EQ(SQLGetData(s.h(), 2, SQL_C_SBIGINT, &big, 0, &len), SQL_SUCCESS);
  EXPECT_EQ(big, 200);
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

TEST(FoxPro2, MemosInAnFptFile) {
  auto folder = FreshFolder("foxpro2");
  // The memo numbers are text in ten characters here, not the four-byte binary numbers of the
  // table above. The table and its memo file also differ in the case of their names, and the memo
  // file must be found all the same.
  WriteFile(folder / "FOX2.DBF", MakeDbf({{"NAME", 'C', 6}, {"NOTE", 'M', 10}}, {{"one", "         8"}, {"two", "         9"}}, 0xF5));
  std::string fpt(512, '\0');
  fpt[7] = 64;
  auto block = [](std::uint32_t type, const std::string& text) {
    std::string b = Be32(type) + Be32(static_cast<std::uint32_t>(text.size())) + text;
    // Pads to exactly one block, so the second memo lands in block 9. A text of more than 56 bytes
    // would be cut off, since the header takes 8.
    b.resize(64, '\0');
    return b;
  };
  fpt += block(1, "first") + block(1, "second");
  WriteFile(folder / "fox2.FPT", fpt);
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  auto rows = Query(c, "SELECT NAME, NOTE FROM FOX2 ORDER BY NAME");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].value_or("<null>"), "first");
  EXPECT_EQ(rows[1][1].value_or("<null>"), "second");
}

}  // namespace
}  // namespace tavrin::test
