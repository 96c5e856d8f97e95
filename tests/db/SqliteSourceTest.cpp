// Connection, catalog, result set and records through the real driver
// manager and the SQLite ODBC driver, on a database file the test makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/ErrorReports.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/db/ValueText.h"
#include "tests/db/OdbcTestSupport.h"

namespace tavrin {
namespace {

using test::Bytes;
using test::Execute;
using test::Hex;

// The suite setup registers the SQLite file under this name, and SetUp connects through it, so
// both have to use the same constant.
constexpr const char* kDataSource = "TavrinSqliteTest";

// Gives the driver an absolute database path. If getcwd fails, "." keeps the path usable relative
// to the working folder.
std::string CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// The database is built once for the suite and the tests only read it, so they can run in any
// order. Each test gets its own context, connection and reader.
class SqliteSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string file = CurrentFolder() + "/source.db";
    // A leftover file would still hold the tables and make CREATE TABLE fail. The result is
    // ignored because on a first run there is nothing to remove.
    std::remove(file.c_str());
    std::remove(test::UserOdbcIni().c_str());
    test::AddUserDataSource(kDataSource, {"Driver=SQLite3", "Database=" + file});
    // Listed only: its driver is not installed here.
    test::AddUserDataSource("TavrinFoxPro", {"Driver=Microsoft Visual FoxPro Driver", "SourceDB=/nowhere"});
    // A static function has no fixture object, so the setup uses a context and connection of its
    // own, which end before the first test connects.
    CAppContext context;
    COdbcConnection connection(context);
    ASSERT_EQ(connection.Connect("TAVRINDSN", 0, kDataSource, "", "", nullptr), 1);
    const SQLHDBC dbc = connection.GetConnectionHandle();
    // The order matters: a table comes before its rows, and pair before the view on it. ListTables
    // is later expected to return the tables in this same order.
    for (const std::string& sql : {
             // The rows of pair cover plain values, a text with a tab and a CR LF, and NULLs. The
             // long texts are built in SQL: hex(zeroblob(1000)) is 2,000 characters, or 1,000
             // times "00"; replacing each "00" by "ab" keeps that length and substr takes 1,500.
             // In the same way 25,000 bytes give 50,000 characters, cut to 40,000.
             std::string("CREATE TABLE pair (Id INTEGER, Name VARCHAR(50))"),
             std::string("INSERT INTO pair VALUES (7, 'Bob')"),
             std::string("INSERT INTO pair VALUES (8, 'x' || char(9) || 'y' || char(13) || char(10) || 'z')"),
             std::string("INSERT INTO pair VALUES (NULL, NULL)"),
             std::string("CREATE TABLE kinds (Score DOUBLE, Ratio REAL, Born DATE, Wake TIME, Seen TIMESTAMP, "
                         "Big BIGINT, Small SMALLINT, Flag BIT, Tiny TINYINT, Note VARCHAR(65535))"),
             std::string("INSERT INTO kinds VALUES (12.5, 0.25, '2004-05-17', '13:45:10', "
                         "'2004-05-17 00:00:00', 9000000000, -3, 1, 200, 'caf\xc3\xa9')"),
             std::string("INSERT INTO kinds VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
             std::string("CREATE TABLE texts (Body VARCHAR(40000))"),
             std::string("INSERT INTO texts VALUES (substr(replace(hex(zeroblob(1000)), '00', 'ab'), 1, 1500))"),
             std::string("INSERT INTO texts VALUES (substr(replace(hex(zeroblob(25000)), '00', 'cd'), 1, 40000))"),
             std::string("CREATE VIEW pair_view AS SELECT * FROM pair"),
             std::string("CREATE TABLE \"Order Lines\" (\"Line No\" INTEGER)"),
             std::string("CREATE TABLE order_items (Id INTEGER)"),
             std::string("CREATE TABLE orderXitems (Other INTEGER, More INTEGER)"),
         }) {
      // Execute returns an empty text on success, so a rejected statement ends the setup here and
      // its text appears in the failure.
      ASSERT_EQ(Execute(dbc, sql), "");
    }
  }

  void SetUp() override { ASSERT_EQ(connection_.Connect("TAVRINDSN", 0, kDataSource, "", "", &error_), 1) << error_; }

  // Connection and reader are constructed with the context, so it has to be declared before them;
  // it is then also destroyed after them.
  CAppContext context_;
  COdbcConnection connection_{context_};
  COdbcTableReader reader_{context_};
  std::string error_;
};

TEST_F(SqliteSourceTest, NamedSourceConnectionAndCatalog) {
  EXPECT_TRUE(connection_.IsConnected());
  EXPECT_EQ(connection_.GetConnectText(), kDataSource);
  EXPECT_EQ(connection_.GetFileType(), 0);
  EXPECT_EQ(context_.sourceIsMySql, 0u);
  EXPECT_EQ(NameQuotingOf(connection_).quote, '"');
  // Tables only: the view is not listed.
  const std::vector<std::string> tables = connection_.ListTables(true);
  // The comparison includes the order, which is that of the CREATE TABLE statements.
  EXPECT_EQ(tables,
            (std::vector<std::string>{"pair", "kinds", "texts", "Order Lines", "order_items", "orderXitems"}));

  // The name is passed in quoted and comes back without its quotes, because ListColumns changes it
  // in place.
  std::string name = "\"pair\"";
  std::vector<std::string> columns;
  std::vector<int16_t> types;
  EXPECT_EQ(connection_.ListColumns(name, columns, types), 2);
  EXPECT_EQ(name, "pair");
  EXPECT_EQ(columns, (std::vector<std::string>{"Id", "Name"}));
  // 4 is SQL_INTEGER and 12 is SQL_VARCHAR: these are SQL types, not the C types that the reader
  // reports.
  EXPECT_EQ(types, (std::vector<int16_t>{4, 12}));
  // '_' in a name is a pattern character to SQLColumns: the other table it
  // matches adds none of its fields.
  std::string patterned = "order_items";
  // orderXitems also matches the pattern and has two fields, so without a check of the table name
  // the count would be 3. The vectors still hold the fields of pair, so this also shows that they
  // are replaced, not extended.
  EXPECT_EQ(connection_.ListColumns(patterned, columns, types), 1);
  EXPECT_EQ(columns, std::vector<std::string>{"Id"});
  std::string missing = "nothing";
  // An unknown table is no error: the count is 0 and the earlier column names are cleared.
  EXPECT_EQ(connection_.ListColumns(missing, columns, types), 0);
  EXPECT_TRUE(columns.empty());

  // A named data source leaves the ODBC configuration untouched.
  const std::string before = test::ReadFile(test::UserOdbcIni());
  // The configuration was read while still connected, so the comparison shows that disconnecting
  // changes nothing in it.
  connection_.Disconnect();
  EXPECT_FALSE(connection_.IsConnected());
  EXPECT_EQ(test::ReadFile(test::UserOdbcIni()), before);
}

TEST_F(SqliteSourceTest, DataSourceListAndDriverTests) {
  const std::vector<std::string> names = COdbcConnection::ListDataSourceNames();
  // The fixture does not add the last three sources, so they have to be registered before this
  // test runs.
  for (const char* expected : {kDataSource, "TavrinMariaDB", "TavrinMySQL", "TavrinPostgres"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  // The test is on the data source's driver, and on the exact name.
  EXPECT_TRUE(COdbcConnection::IsMySqlDataSource("TavrinMySQL"));
  EXPECT_FALSE(COdbcConnection::IsMySqlDataSource("tavrinmysql"));
  EXPECT_FALSE(COdbcConnection::IsMySqlDataSource("TavrinMariaDB"));
  EXPECT_FALSE(COdbcConnection::IsMySqlDataSource(kDataSource));
  EXPECT_FALSE(COdbcConnection::IsFoxProDataSource("TavrinMySQL"));
  // The answer comes without a connection, which this source could not give, as its driver is
  // missing.
  EXPECT_TRUE(COdbcConnection::IsFoxProDataSource("TavrinFoxPro"));
  EXPECT_FALSE(COdbcConnection::IsMySqlDataSource("TavrinFoxPro"));
}

TEST_F(SqliteSourceTest, ResultSetDescribesCountsAndShowsValues) {
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select  *  From \"pair\""), 1);
  EXPECT_EQ(reader_.GetColumnCount(), 2);
  // The count is known straight after Open, before a row has been selected.
  EXPECT_EQ(reader_.GetRowCount(), 3);
  EXPECT_EQ(reader_.GetColumnName(0), "Id");
  EXPECT_EQ(reader_.GetColumnName(1), "Name");
  // An index past the last column gives an empty name.
  EXPECT_EQ(reader_.GetColumnName(2), "");
  // These are the C types the columns are bound as: INTEGER becomes a long and VARCHAR becomes
  // characters.
  EXPECT_EQ(reader_.GetColumnType(0), kCTypeLong);
  EXPECT_EQ(reader_.GetColumnType(1), kCTypeChar);
  EXPECT_EQ(reader_.GetColumnSize(1), 50);
  // None of the columns has an unsupported type; the BIGINT column of kinds is what sets this mark
  // in a later test.
  EXPECT_EQ(context_.hasUnsupportedColumn, 0);

  // Rows in any order, as the preview grid asks for them.
  for (int32_t row : {2, 0, 1, 0}) {
    ASSERT_TRUE(reader_.SelectRow(row)) << row;
    const char* ids[] = {"7", "8", ""};
    const char* names[] = {"Bob", "x\ty\r\nz", ""};
    // The row number also indexes the expected texts. Display text keeps the tab and the CR LF,
    // unlike a record, and a NULL shows as empty text.
    EXPECT_EQ(reader_.GetValueText(row, 0), ids[row]);
    EXPECT_EQ(reader_.GetValueText(row, 1), names[row]);
  }
  // A cell read again, or columns read backwards, show the same values.
  ASSERT_TRUE(reader_.SelectRow(0));
  for (int16_t column : {1, 1, 0, 1, 0, 0}) EXPECT_EQ(reader_.GetValueText(0, column), column ? "Bob" : "7");
  // After a fresh selection the second column is read first, with the first one skipped.
  ASSERT_TRUE(reader_.SelectRow(0));
  EXPECT_EQ(reader_.GetValueText(0, 1), "Bob");
  // Valid rows are 0 to 2. A refused row does no lasting harm: row 1 can be selected right after.
  EXPECT_FALSE(reader_.SelectRow(3));
  EXPECT_FALSE(reader_.SelectRow(-1));
  EXPECT_TRUE(reader_.SelectRow(1));

  // After Close the accessors answer with zero or false, so a caller may still ask.
  reader_.Close();
  EXPECT_EQ(reader_.GetColumnCount(), 0);
  EXPECT_EQ(reader_.GetRowCount(), 0);
  EXPECT_EQ(reader_.GetColumnType(0), 0);
  EXPECT_FALSE(reader_.SelectRow(0));
}

TEST_F(SqliteSourceTest, RowsAreCountedByScrollingWhenTheNestedCountFails) {
  // The comment swallows the end of the nested count query, so only the
  // query itself runs.
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "SELECT * FROM pair -- all rows"), 1);
  EXPECT_EQ(reader_.GetRowCount(), 3);
  // Counting by scrolling moves the cursor to the end, so the first row has to be reachable again
  // afterwards.
  ASSERT_TRUE(reader_.SelectRow(0));
  EXPECT_EQ(reader_.GetValueText(0, 1), "Bob");
  // Opened again without a Close in between. Id 7 is not above 7 and a comparison with NULL is not
  // true, so only the row with 8 remains.
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "SELECT * FROM pair WHERE Id > 7 -- one"), 1);
  EXPECT_EQ(reader_.GetRowCount(), 1);
}

// A record starts with one two-byte big-endian offset per column, followed by the values. For row
// 0 the offsets take 4 bytes, Id lies at 4 and takes 4, Name lies at 8 and takes "Bob" plus a
// zero: 12 bytes in all.
TEST_F(SqliteSourceTest, RecordsInTheTableDatabaseLayout) {
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from pair"), 1);
  // Filled beforehand, so that the empty result shows the failed call cleared it.
  std::vector<uint8_t> record = {1, 2, 3};
  EXPECT_EQ(reader_.BuildRecord(0, record), 0u);  // not bound yet
  EXPECT_TRUE(record.empty());
  // Records can be built only between BeginRecords and EndRecords, on an open result set.
  reader_.BeginRecords();
  ASSERT_EQ(reader_.BuildRecord(0, record), 12u);
  EXPECT_EQ(Hex(record), Hex(Bytes({0, 4, 0, 8, 0, 0, 0, 7, 'B', 'o', 'b', 0})));
  // CR removed, tab made five spaces.
  ASSERT_GT(reader_.BuildRecord(1, record), 0u);
  std::vector<uint8_t> expected = Bytes({0, 4, 0, 8, 0, 0, 0, 8});
  test::Append(expected, "x     y\nz");
  expected.push_back(0);
  EXPECT_EQ(Hex(record), Hex(expected));
  // NULLs are zeros of the value's width.
  ASSERT_EQ(reader_.BuildRecord(2, record), 9u);
  EXPECT_EQ(Hex(record), Hex(Bytes({0, 4, 0, 8, 0, 0, 0, 0, 0})));
  // Row 3 is past the end: the size is 0 and the record of the previous call is cleared.
  EXPECT_EQ(reader_.BuildRecord(3, record), 0u);
  EXPECT_TRUE(record.empty());
  // Backwards (absolute fetches) gives the same records as forwards.
  std::vector<uint8_t> again;
  ASSERT_EQ(reader_.BuildRecord(0, again), 12u);
  EXPECT_EQ(Hex(again), Hex(Bytes({0, 4, 0, 8, 0, 0, 0, 7, 'B', 'o', 'b', 0})));
  // Preview reads and record building share the cursor.
  ASSERT_TRUE(reader_.SelectRow(2));
  ASSERT_EQ(reader_.BuildRecord(1, again), expected.size());
  EXPECT_EQ(Hex(again), Hex(expected));
  reader_.EndRecords();
  // Building is refused as before BeginRecords, while preview reads on the same result set go on
  // working.
  EXPECT_EQ(reader_.BuildRecord(0, record), 0u);
  ASSERT_TRUE(reader_.SelectRow(0));
  EXPECT_EQ(reader_.GetValueText(0, 1), "Bob");
}

TEST_F(SqliteSourceTest, ColumnKindsValuesAndRecords) {
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from kinds"), 1);
  ASSERT_EQ(reader_.GetColumnCount(), 10);
  // SQLite reports REAL as DOUBLE.
  const std::vector<int16_t> expectedTypes = {kCTypeDouble, kCTypeDouble, kCTypeDate, kCTypeTime, kCTypeTimestamp,
                                              0,            kCTypeShort, kCTypeBit,  kCTypeSTinyInt, kCTypeChar};
  // The 0 at index 5 is the BIGINT column, whose SQL type has no bound C type.
  for (int16_t c = 0; c < 10; ++c) EXPECT_EQ(reader_.GetColumnType(c), expectedTypes[c]) << reader_.GetColumnName(c);
  EXPECT_EQ(context_.hasUnsupportedColumn, 1);
  // This equals the 32,765 characters a record text may hold plus its terminating zero.
  EXPECT_EQ(reader_.GetColumnSize(9), 32766);  // 65535 reported
  EXPECT_EQ(reader_.GetSupportedCount(), 9);

  ASSERT_TRUE(reader_.SelectRow(0));
  const std::vector<std::string> texts = {"12.500000", "0.250000", "2004/5/17", "01:45:10 PM",
                                          FormatOleDateText(2004, 5, 17), "Not Supported", "-3", "True", "200",
                                          "caf\xc3\xa9"};
  for (int16_t c = 0; c < 10; ++c) EXPECT_EQ(reader_.GetValueText(0, c), texts[c]) << reader_.GetColumnName(c);
  ASSERT_TRUE(reader_.SelectRow(1));
  // The unsupported column shows its notice even for a NULL, as the notice depends on the column
  // and not on the value.
  for (int16_t c = 0; c < 10; ++c) EXPECT_EQ(reader_.GetValueText(1, c), c == 5 ? "Not Supported" : "") << c;

  reader_.BeginRecords();
  std::vector<uint8_t> record;
  ASSERT_GT(reader_.BuildRecord(0, record), 0u);
  // BIGINT gets no place in the record, so there are nine offsets in 18 bytes. The values follow
  // with widths 8, 8, 2, 2, 16, 2, 1 and 1, which gives starts at 18, 26, 34, 36, 38, 54, 56 and
  // 57, and puts the text at 58.
  std::vector<uint8_t> expected = Bytes({0, 18, 0, 26, 0, 34, 0, 36, 0, 38, 0, 54, 0, 56, 0, 57, 0, 58});
  for (int b : {0x40, 0x29, 0, 0, 0, 0, 0, 0}) expected.push_back(static_cast<uint8_t>(b));  // 12.5
  for (int b : {0x3f, 0xd0, 0, 0, 0, 0, 0, 0}) expected.push_back(static_cast<uint8_t>(b));  // 0.25
  // 2004-05-17 packed: (2004 - 1904) * 512 + 5 * 32 + 17 = 0xC8B1.
  for (int b : {0xc8, 0xb1, 13, 45}) expected.push_back(static_cast<uint8_t>(b));
  // Timestamp: big-endian fields, seconds as delivered (little-endian).
  for (int b : {0x07, 0xd4, 0, 5, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) expected.push_back(static_cast<uint8_t>(b));
  // -3 as big-endian 0xFFFD, the flag, 200 in one byte, then the text in Windows-1252, where the
  // two UTF-8 bytes of the accented letter become the single byte 0xE9.
  for (int b : {0xff, 0xfd, 1, 200, 0x63, 0x61, 0x66, 0xe9, 0}) expected.push_back(static_cast<uint8_t>(b));
  EXPECT_EQ(Hex(record), Hex(expected));
  ASSERT_GT(reader_.BuildRecord(1, record), 0u);
  std::vector<uint8_t> zeros = Bytes({0, 18, 0, 26, 0, 34, 0, 36, 0, 38, 0, 54, 0, 56, 0, 57, 0, 58});
  // The value widths add up to 40 and the empty text is one zero byte, hence 41 after the 18 bytes
  // of offsets.
  zeros.resize(18 + 41, 0);
  EXPECT_EQ(Hex(record), Hex(zeros));
  reader_.EndRecords();
  // SQLite's TINYINT is signed but holds 200: the column needs the unsigned
  // 8-bit field; the others hold their values already.
  EXPECT_TRUE(reader_.WidenColumnsToFit());
  EXPECT_EQ(reader_.GetColumnType(8), kCTypeTinyInt);
  EXPECT_EQ(reader_.GetColumnType(6), kCTypeShort);
  ASSERT_TRUE(reader_.SelectRow(0));
  EXPECT_EQ(reader_.GetValueText(0, 8), "200");
  // The result tells whether a column was changed; a second call finds nothing left to widen.
  EXPECT_FALSE(reader_.WidenColumnsToFit());
}

TEST_F(SqliteSourceTest, FloatingPointColumnsAreTextInEdition2) {
  // Set before Open, so that the columns are typed under this edition.
  context_.edition = 2;
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select Score, Ratio from kinds"), 1);
  EXPECT_EQ(reader_.GetColumnType(0), kCTypeChar);
  EXPECT_EQ(reader_.GetColumnType(1), kCTypeChar);
  ASSERT_TRUE(reader_.SelectRow(0));
  // As characters the value appears as the driver writes it, without the six decimals of a bound
  // double.
  EXPECT_EQ(reader_.GetValueText(0, 0), "12.5");
  reader_.BeginRecords();
  std::vector<uint8_t> record;
  // Two offsets take 4 bytes, and "12.5" and "0.25" take 5 each with their zeros, so the second
  // text starts at 9.
  ASSERT_EQ(reader_.BuildRecord(0, record), 4u + 5 + 5);
  EXPECT_EQ(Hex(record), Hex(Bytes({0, 4, 0, 9, '1', '2', '.', '5', 0, '0', '.', '2', '5', 0})));
}

TEST_F(SqliteSourceTest, LongTextsAreCutNeverOverrun) {
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select Body from texts"), 1);
  ASSERT_EQ(reader_.GetRowCount(), 2);
  ASSERT_TRUE(reader_.SelectRow(0));
  std::string expected;
  while (expected.size() < 999) expected += "ab";
  // The limit is odd, so the preview text ends in the middle of an "ab" pair.
  expected.resize(999);
  EXPECT_EQ(reader_.GetValueText(0, 0), expected);
  ASSERT_TRUE(reader_.SelectRow(1));
  EXPECT_EQ(reader_.GetValueText(1, 0).size(), 999u);

  reader_.BeginRecords();
  std::vector<uint8_t> record;
  // 1,500 characters go whole into the record, 40,000 are cut to 32,765.
  ASSERT_EQ(reader_.BuildRecord(0, record), 2u + 1500 + 1);
  // Index 1499 is odd and therefore holds a 'b', which shows the text was neither shifted nor
  // shortened.
  EXPECT_EQ(record[2 + 1499], 'b');
  EXPECT_EQ(record.back(), 0);
  ASSERT_EQ(reader_.BuildRecord(1, record), 2u + 32765 + 1);
  EXPECT_EQ(record[2], 'c');
  EXPECT_EQ(record[2 + 32764], 'c');
  EXPECT_EQ(record.back(), 0);
}

TEST_F(SqliteSourceTest, RejectedQueryGivesTheStatementReport) {
  // A rejected query leaves the reader closed but usable: the accessors give empty answers and the
  // report can still be fetched.
  EXPECT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from no_such_table"), 0);
  EXPECT_FALSE(reader_.IsOpen());
  EXPECT_EQ(reader_.GetRowCount(), 0);
  const std::string report = reader_.ReportStatementError();
  // rfind with position 0 tests for a prefix; the text after it depends on the driver.
  EXPECT_EQ(report.rfind("ODBC Reports : \n\nSQLSTATE:", 0), 0u) << report;
  EXPECT_NE(report.find("no_such_table"), std::string::npos) << report;
  EXPECT_FALSE(reader_.SelectRow(0));
  EXPECT_EQ(reader_.GetValueText(0, 0), "");
  // The next query works again.
  EXPECT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from pair"), 1);
  EXPECT_EQ(reader_.GetRowCount(), 3);
}

TEST_F(SqliteSourceTest, MissingDataSourceGivesTheConnectReport) {
  COdbcConnection other(context_);
  std::string text;
  // The source is not registered, which the driver manager reports as IM002 before a driver is
  // loaded.
  EXPECT_EQ(other.Connect("TAVRINDSN", 0, "NoSuchSource", "", "", &text), 0);
  EXPECT_FALSE(other.IsConnected());
  EXPECT_EQ(text.rfind("Failed to connect to database.\n\nODBC Reports : \n\n SQLSTATE:IM002 \n", 0), 0u) << text;
  // Starts as true, so the check below shows that ClassifyConnectError sets it to false.
  bool needsLogin = true;
  const std::string classified = ClassifyConnectError(SQL_HANDLE_DBC, other.GetConnectionHandle(), needsLogin);
  EXPECT_FALSE(needsLogin);
  EXPECT_EQ(classified.rfind("SQLSTATE:IM002 \n Native Error Code:", 0), 0u) << classified;
  // A quoted table name with a space, and a failed connect clears the MySQL mark.
  context_.sourceIsMySql = 1;
  EXPECT_EQ(other.Connect("TAVRINDSN", 0, "NoSuchSource", "", "", nullptr), 0);
  EXPECT_EQ(context_.sourceIsMySql, 0u);
  // The other connection's failure leaves the fixture's own connection working, although both
  // share the context.
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from \"Order Lines\""), 1);
  EXPECT_EQ(reader_.GetColumnName(0), "Line No");
}

}  // namespace
}  // namespace tavrin
