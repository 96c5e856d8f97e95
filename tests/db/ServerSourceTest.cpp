// Connections, logins, result sets and records against the MariaDB and
// PostgreSQL servers the harness starts, through their real ODBC drivers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/ErrorReports.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/QueryComposition.h"
#include "desktop/db/ValueText.h"
#include "tests/db/OdbcTestSupport.h"

namespace tavrin {
namespace {

using test::Execute;
using test::Hex;

// Runs the same expectations against MariaDB and PostgreSQL, so that differences between the
// drivers do not reach the callers. A global environment rebuilds the shared tables once, then
// each parameterised test opens its own connection and reads through a COdbcTableReader, either as
// cell text or as binary records. Connections and readers share a CAppContext, which carries facts
// about the source such as the MySQL flag. The parameterised tests leave the shared tables
// unchanged, so they do not depend on their order. Two separate tests cover servers that cannot be
// reached and the MySQL dialect, the latter with tables of its own.
constexpr const char* kLoginUser = "tavrin_login";
constexpr const char* kLoginPassword = "tavrin-secret";

// Filled by position in MariaDb() and Postgres(), so a new member needs a value at the same place
// in both.
struct Server {
  const char* name;
  const char* dataSource;
  std::vector<std::string> setup;
  int16_t realType;    // C type of the single-precision column
  // A query rather than an id: run on a connection, it returns the server's id for that same
  // connection.
  std::string sessionId;
  // Used as a snprintf format with the id as its one argument, so it must hold exactly one %s, and
  // any other percent sign would have to be doubled.
  std::string killSession;   // %s = session id
  std::string countSession;  // 1 while the session exists, then 0
};

// The statements run in order, dropping old tables first because they outlive a run. Id and count
// queries cast to CHAR because CONNECTION_ID() and COUNT(*) are BIGINT, a type the reader shows as
// "Not Supported". The big column holds 9000000000, which does not fit 32 bits, and the long texts
// are 1500 and 40000 bytes.
Server MariaDb() {
  return {"MariaDB",
          "TavrinMariaDB",
          {"DROP TABLE IF EXISTS dbt_orders", "DROP TABLE IF EXISTS dbt_big_values",
           "CREATE TABLE dbt_orders (id INT, name VARCHAR(50), price DOUBLE, ratio FLOAT, born DATE, wake TIME, "
           "Seen DATETIME, big BIGINT, amount DECIMAL(10,2), small SMALLINT) CHARACTER SET utf8mb4",
           "INSERT INTO dbt_orders VALUES (1, 'Ann', 12.5, 0.25, '2004-05-17', '13:45:10', '2004-05-17 08:30:00', "
           "9000000000, 1234.50, -3)",
           "INSERT INTO dbt_orders VALUES (2, 'Zo\xc3\xab', 250000000, -1.5, '1999-12-31', '00:05:00', "
           "'2020-02-29 00:00:00', 1, -0.05, 7)",
           "INSERT INTO dbt_orders VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
           "CREATE TABLE dbt_big_values (body LONGTEXT)",
           "INSERT INTO dbt_big_values VALUES (REPEAT('ab', 750)), (REPEAT('cd', 20000))"},
          kCTypeFloat,
          "SELECT CAST(CONNECTION_ID() AS CHAR)",
          "KILL CONNECTION %s",
          "SELECT CAST(COUNT(*) AS CHAR) FROM information_schema.processlist WHERE id = %s"};
}

// Holds the same rows as the MariaDB tables, so the tests can share their expected values. The
// GRANT has to come after CREATE TABLE on each run, because PostgreSQL discards a table's
// privileges when the table is dropped. Unquoted names such as Wake are folded to lower case by
// this server.
Server Postgres() {
  return {"PostgreSQL",
          "TavrinPostgres",
          {"DROP TABLE IF EXISTS dbt_orders", "DROP TABLE IF EXISTS dbt_big_values",
           "CREATE TABLE dbt_orders (id INTEGER, name VARCHAR(50), price DOUBLE PRECISION, ratio REAL, born DATE, "
           "Wake TIME, seen TIMESTAMP, big BIGINT, amount NUMERIC(10,2), small SMALLINT)",
           "INSERT INTO dbt_orders VALUES (1, 'Ann', 12.5, 0.25, '2004-05-17', '13:45:10', '2004-05-17 08:30:00', "
           "9000000000, 1234.50, -3)",
           "INSERT INTO dbt_orders VALUES (2, 'Zo\xc3\xab', 250000000, -1.5, '1999-12-31', '00:05:00', "
           "'2020-02-29 00:00:00', 1, -0.05, 7)",
           "INSERT INTO dbt_orders VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
           "CREATE TABLE dbt_big_values (body TEXT)",
           "INSERT INTO dbt_big_values VALUES (repeat('ab', 750)), (repeat('cd', 20000))",
           "GRANT SELECT ON dbt_orders TO tavrin_login"},
          kCTypeFloat,
          "SELECT CAST(pg_backend_pid() AS VARCHAR)",
          "SELECT pg_terminate_backend(%s)",
          "SELECT CAST(COUNT(*) AS VARCHAR) FROM pg_stat_activity WHERE pid = %s"};
}

// The first value of a one-row query, as text.
std::string QueryValue(CAppContext& context, SQLHDBC connection, const std::string& sql) {
  COdbcResultSet result(context);
  // A failed query and an empty result both give an empty string, so a caller must test for a
  // definite value or for emptiness.
  if (!result.Open(connection, sql) || !result.SelectRow(0)) return std::string();
  return result.GetValueText(0, 0);
}

// The tables of every test, made once per run on both servers (the names
// are private to these tests).
class ServerTables : public ::testing::Environment {
 public:
  // Runs once before the first test. A fatal failure here leaves the function at once, and
  // googletest then does not run the tests, which would otherwise read stale or absent tables.
  void SetUp() override {
    for (const Server& server : {MariaDb(), Postgres()}) {
      // A new context for each server, because connecting records facts about the source in it.
      CAppContext context;
      COdbcConnection connection(context);
      std::string text;
      ASSERT_EQ(connection.Connect("TAVRINDSN", 0, server.dataSource, "tavrin", "", &text), 1) << text;
      for (const std::string& sql : server.setup) ASSERT_EQ(Execute(connection.GetConnectionHandle(), sql), "");
    }
  }
};
// The initialiser registers the environment before main runs the tests. Googletest takes ownership
// of the object, so it must not be deleted here; the pointer exists just to give the call a place
// at namespace scope.
[[maybe_unused]] const auto* const kServerTables = ::testing::AddGlobalTestEnvironment(new ServerTables);

// Googletest builds a new fixture for each test and server, so no reader or connection state
// passes from one test to the next. Member order matters: context_ must exist before connection_
// and reader_ are built on it, and reader_ is destroyed before connection_.
class ServerSourceTest : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    // Connect returns 1 on success and 0 on failure, with the report in the last argument. When
    // this assertion fails, the test body is skipped.
    ASSERT_EQ(connection_.Connect("TAVRINDSN", 0, GetParam().dataSource, "tavrin", "", &error_), 1) << error_;
  }

  SQLHDBC Handle() const { return connection_.GetConnectionHandle(); }

  CAppContext context_;
  COdbcConnection connection_{context_};
  COdbcTableReader reader_{context_};
  std::string error_;
};

TEST_P(ServerSourceTest, CatalogListsTheTableAndItsColumns) {
  const std::vector<std::string> tables = connection_.ListTables(true);
  EXPECT_NE(std::find(tables.begin(), tables.end(), "dbt_orders"), tables.end());
  // The name goes in quoted and is passed by reference: ListColumns strips the quotes in place, as
  // the check after the call shows.
  std::string name = "\"dbt_orders\"";
  std::vector<std::string> columns;
  std::vector<int16_t> types;
  ASSERT_EQ(connection_.ListColumns(name, columns, types), 10);
  EXPECT_EQ(name, "dbt_orders");
  EXPECT_EQ(columns[0], "id");
  EXPECT_EQ(columns[9], "small");
  // These are SQL type codes from the catalog, 4 being SQL_INTEGER and 5 SQL_SMALLINT, not the C
  // types that the reader reports.
  EXPECT_EQ(types[0], 4);
  EXPECT_EQ(GetSqlTypeName(types[7]), "SQL_UNKNOWN_TYPE");  // BIGINT
  EXPECT_EQ(types[9], 5);
}

TEST_P(ServerSourceTest, ValuesOfEveryColumnKind) {
  ASSERT_EQ(reader_.Open(Handle(), "SELECT * FROM dbt_orders ORDER BY id"), 1) << reader_.ReportStatementError();
  ASSERT_EQ(reader_.GetColumnCount(), 10);
  EXPECT_EQ(reader_.GetRowCount(), 3);
  // The C types in column order. The 0 at index 7 is the BIGINT column, which has no supported
  // type and is what sets hasUnsupportedColumn.
  const std::vector<int16_t> types = {kCTypeLong, kCTypeChar, kCTypeDouble, GetParam().realType, kCTypeDate,
                                      kCTypeTime, kCTypeTimestamp, 0, kCTypeNumeric, kCTypeShort};
  for (int16_t c = 0; c < 10; ++c) EXPECT_EQ(reader_.GetColumnType(c), types[c]) << reader_.GetColumnName(c);
  EXPECT_EQ(context_.hasUnsupportedColumn, 1);
  EXPECT_EQ(reader_.GetColumnSize(1), 50);
  EXPECT_EQ(reader_.GetColumnDecimals(8), 2);

  // The NULL row sorts first on PostgreSQL and last on MariaDB.
  const bool nullsFirst = std::string(GetParam().name) == "MariaDB";
  // Ascending order puts the NULL row at index 0 on MariaDB, making Ann row 1 and the second
  // person row 2. On PostgreSQL it comes last, so they are rows 0 and 1 and the NULL row is 2.
  const int32_t first = nullsFirst ? 1 : 0;
  ASSERT_TRUE(reader_.SelectRow(first));
  // Floating values show six decimals, dates have no leading zeros, and times use the 12-hour
  // clock, so 13:45:10 becomes 01:45:10 PM. The timestamp is built with FormatOleDateText, so this
  // row checks that the right parts arrive rather than how they are laid out.
  const std::vector<std::string> ann = {"1", "Ann", "12.500000", "0.250000", "2004/5/17", "01:45:10 PM",
                                        FormatOleDateText(2004, 5, 17, 8, 30, 0), "Not Supported", "1234.50", "-3"};
  for (int16_t c = 0; c < 10; ++c) EXPECT_EQ(reader_.GetValueText(first, c), ann[c]) << reader_.GetColumnName(c);
  ASSERT_TRUE(reader_.SelectRow(first + 1));
  // The edge cases of the formats: 250000000 switches to exponent form, five past midnight is
  // 12:05:00 AM, and the name must come back as UTF-8.
  const std::vector<std::string> zoe = {"2", "Zo\xc3\xab", "2.500000e+08", "-1.500000", "1999/12/31", "12:05:00 AM",
                                        FormatOleDateText(2020, 2, 29), "Not Supported", "-0.05", "7"};
  for (int16_t c = 0; c < 10; ++c) EXPECT_EQ(reader_.GetValueText(first + 1, c), zoe[c]) << reader_.GetColumnName(c);
  // The grid selects the row for every cell and may read a cell again.
  for (int16_t c : {1, 1, 8, 0, 8, 1}) {
    // The list reads column 1 twice running and steps back from 8 to 0. ODBC does not promise
    // either for SQLGetData within one fetched row, so each read follows a new SelectRow of the
    // same row.
    ASSERT_TRUE(reader_.SelectRow(first + 1));
    EXPECT_EQ(reader_.GetValueText(first + 1, c), zoe[c]) << c;
  }
  const int32_t nullRow = nullsFirst ? 0 : 2;
  ASSERT_TRUE(reader_.SelectRow(nullRow));
  // NULL gives empty text, but the unsupported column shows its notice whether or not it holds a
  // value.
  for (int16_t c = 0; c < 10; ++c) EXPECT_EQ(reader_.GetValueText(nullRow, c), c == 7 ? "Not Supported" : "") << c;
}

TEST_P(ServerSourceTest, RecordsForwardEqualRecordsInAnyOrder) {
  // Leaving out the NULL row gives both servers the same order, with id 1 at index 0 and id 2 at
  // index 1.
  ASSERT_EQ(reader_.Open(Handle(), "SELECT Id, Name, Amount, Big, Born FROM dbt_orders WHERE Id IS NOT NULL ORDER BY id"),
            1);
  ASSERT_EQ(reader_.GetRowCount(), 2);
  reader_.BeginRecords();
  std::vector<uint8_t> forward[2];
  ASSERT_GT(reader_.BuildRecord(0, forward[0]), 0u);
  ASSERT_GT(reader_.BuildRecord(1, forward[1]), 0u);
  // Id, Name (Windows-1252), Amount as text, no Big, Born packed.
  std::vector<uint8_t> zoe = test::Bytes({0, 8, 0, 12, 0, 16, 0, 22, 0, 0, 0, 2, 'Z', 'o', 0xeb, 0});
  // The first eight bytes are four big-endian 16-bit offsets: the id at 8 takes four bytes, the
  // name at 12 takes three and a zero, the amount at 16 takes five and a zero, and the date at 22
  // takes two, 24 bytes in total. Big gets neither an offset nor data.
  test::Append(zoe, "-0.05");
  zoe.push_back(0);
  // 1999-12-31: (1999 - 1904) * 512 + 12 * 32 + 31 = 0xBF9F.
  zoe.push_back(0xbf);
  // The high byte goes first. The day takes the low five bits, the month the next four, and the
  // years since 1904 the rest.
  zoe.push_back(0x9f);
  EXPECT_EQ(Hex(forward[1]), Hex(zoe));
  std::vector<uint8_t> again;
  // The same row again, then back, then forward: results must match the first pass byte for byte.
  // The vector is reused, so BuildRecord has to replace its contents rather than append.
  ASSERT_GT(reader_.BuildRecord(1, again), 0u);
  EXPECT_EQ(again, forward[1]);
  ASSERT_GT(reader_.BuildRecord(0, again), 0u);
  EXPECT_EQ(again, forward[0]);
  ASSERT_GT(reader_.BuildRecord(1, again), 0u);
  EXPECT_EQ(again, forward[1]);
  // Index 2 is one past the last row and gives size 0 instead of a record.
  EXPECT_EQ(reader_.BuildRecord(2, again), 0u);
  reader_.EndRecords();
}

TEST_P(ServerSourceTest, LongTextsAreCut) {
  // Ordering by length puts the 1500-byte text at row 0 and the 40000-byte text at row 1.
  ASSERT_EQ(reader_.Open(Handle(), "SELECT body FROM dbt_big_values ORDER BY length(body)"), 1);
  ASSERT_TRUE(reader_.SelectRow(0));
  // Cell text stops at 999 bytes, so even the shorter value is cut here, although its record below
  // keeps all 1500.
  EXPECT_EQ(reader_.GetValueText(0, 0).size(), 999u);
  ASSERT_TRUE(reader_.SelectRow(1));
  EXPECT_EQ(reader_.GetValueText(1, 0).substr(0, 4), "cdcd");
  reader_.BeginRecords();
  std::vector<uint8_t> record;
  EXPECT_EQ(reader_.BuildRecord(0, record), 2u + 1500 + 1);
  // One two-byte offset, the text and its closing zero. The text is cut to 32765 bytes, which
  // makes the whole record 32768 bytes; the zero must survive the cut, as the next check shows.
  EXPECT_EQ(reader_.BuildRecord(1, record), 2u + 32765 + 1);
  EXPECT_EQ(record.back(), 0);
}

TEST_P(ServerSourceTest, NestedCountRefusedMeansCountingByScrolling) {
  // Wrapped inside a counting query, the trailing comment would swallow the closing parenthesis
  // and make the count a syntax error. The row count must still come out right.
  ASSERT_EQ(reader_.Open(Handle(), "SELECT * FROM dbt_orders -- every row"), 1);
  EXPECT_EQ(reader_.GetRowCount(), 3);
}

TEST_P(ServerSourceTest, RejectedQueryGivesTheStatementReport) {
  EXPECT_EQ(reader_.Open(Handle(), "SELECT * FROM customerslist"), 0);
  const std::string report = reader_.ReportStatementError();
  // Searching with rfind from position 0 can match just at the start, so this is a prefix test.
  // SQLSTATE class 42 covers syntax and access errors, including an unknown table; the last digits
  // differ between servers, so they are left open.
  EXPECT_EQ(report.rfind("ODBC Reports : \n\nSQLSTATE:42", 0), 0u) << report;
  EXPECT_NE(report.find("customerslist"), std::string::npos) << report;
  EXPECT_EQ(report.find("Possible Resolution"), std::string::npos);
}

TEST_P(ServerSourceTest, WrongPasswordAsksForALoginAndTheRetryConnects) {
  COdbcConnection login(context_);
  std::string text;
  ASSERT_EQ(login.Connect("TAVRINDSN", 0, GetParam().dataSource, kLoginUser, "wrong", &text), 0);
  EXPECT_EQ(text.rfind("Failed to connect to database.\n\nODBC Reports : \n\n SQLSTATE:", 0), 0u) << text;
  bool needsLogin = false;
  // Reads the diagnostics still attached to the failed handle, so it must run before the retry:
  // another connect attempt on that handle replaces them.
  text = ClassifyConnectError(SQL_HANDLE_DBC, login.GetConnectionHandle(), needsLogin);
  EXPECT_TRUE(needsLogin) << text;
  EXPECT_EQ(text.rfind("SQLSTATE:", 0), 0u);
  // The same object connects again after its failure, without a Disconnect in between.
  ASSERT_EQ(login.Connect("TAVRINDSN", 0, GetParam().dataSource, kLoginUser, kLoginPassword, &text), 1) << text;
  // The connect text is the bare data source name, so neither the user nor the password appears in
  // it.
  EXPECT_EQ(login.GetConnectText(), GetParam().dataSource);
  EXPECT_EQ(QueryValue(context_, login.GetConnectionHandle(), "SELECT name FROM dbt_orders WHERE id = 2"), "Zo\xc3\xab");
}

// Uses a second connection as the victim, so that the fixture's own connection stays alive to end
// the session and watch it go. Both log in as the same user.
TEST_P(ServerSourceTest, SessionKilledWhileReadingFailsCleanly) {
  COdbcConnection victim(context_);
  ASSERT_EQ(victim.Connect("TAVRINDSN", 0, GetParam().dataSource, "tavrin", "", &error_), 1) << error_;
  // Must be asked on the victim's handle; on Handle() the test would end its own session.
  const std::string id = QueryValue(context_, victim.GetConnectionHandle(), GetParam().sessionId);
  ASSERT_FALSE(id.empty());
  COdbcTableReader reader(context_);
  ASSERT_EQ(reader.Open(victim.GetConnectionHandle(), "SELECT * FROM dbt_orders ORDER BY id"), 1);
  reader.BeginRecords();
  std::vector<uint8_t> record;
  // Reads one row while the session still lives, so the kill lands in the middle of a record run.
  EXPECT_GT(reader.BuildRecord(0, record), 0u);

  char kill[128];
  std::snprintf(kill, sizeof kill, GetParam().killSession.c_str(), id.c_str());
  ASSERT_EQ(Execute(Handle(), kill), "");
  // The server ends the session on its own time: wait (bounded) until it is gone.
  char count[160];
  std::snprintf(count, sizeof count, GetParam().countSession.c_str(), id.c_str());
  // At most 100 pauses of 50 ms, about 5 seconds. A failed count query gives empty text, which
  // differs from "0" and keeps the loop waiting.
  for (int i = 0; i < 100 && QueryValue(context_, Handle(), count) != "0"; ++i) ::usleep(50000);
  ASSERT_EQ(QueryValue(context_, Handle(), count), "0");

  // Rows the driver already holds may still come; nothing crashes or hangs.
  for (int32_t row = 0; row < 3; ++row) reader.BuildRecord(row, record);
  reader.EndRecords();
  for (int32_t row = 0; row < 3; ++row) {
    // Results are ignored because the outcome depends on how many rows the driver had already
    // fetched; the calls just have to return.
    if (reader.SelectRow(row)) reader.GetValueText(row, 1);
  }
  // The next query on the dead session is refused with a report.
  EXPECT_EQ(reader.Open(victim.GetConnectionHandle(), "SELECT * FROM dbt_orders"), 0);
  EXPECT_EQ(reader.ReportStatementError().rfind("ODBC Reports : \n\nSQLSTATE:", 0), 0u);
  // The count of the earlier successful query must not remain after the refused one.
  EXPECT_EQ(reader.GetRowCount(), 0);
}

// The server's name becomes the last part of the test name, so it may hold just letters, digits
// and underscores. ValuesOfEveryColumnKind also compares it to choose the row order.
INSTANTIATE_TEST_SUITE_P(Servers, ServerSourceTest, ::testing::Values(MariaDb(), Postgres()),
                         [](const auto& info) { return std::string(info.param.name); });

// A loopback port: listening without ever answering, or closed (nothing
// listens once the object is gone).
class LoopbackPort {
 public:
  // The port in the address stays 0, so bind lets the system choose a free one. With listen set,
  // the kernel completes TCP handshakes although nothing calls accept, so a client connects and
  // then waits. Without it the port stays reserved but refuses connections.
  explicit LoopbackPort(bool listen) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (listen) ::listen(socket_, 8);
    // The length is both input and output for getsockname, which fills in the port the system
    // chose; ntohs then turns it into host byte order.
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackPort() { ::close(socket_); }
  std::string Port() const { return std::to_string(port_); }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A server that is down gives the connect report, within the 5 s login
// time-out where the server accepts but never answers. (MariaDB
// Connector/ODBC applies the login time-out only to the TCP connect, not to
// the server's greeting, so a silent MariaDB server is left out.)
TEST(ServerDownTest, UnreachableServersGiveTheConnectReport) {
  // Both objects must live until the loop ends: closing the silent socket early would turn the
  // waiting case into a refusal.
  LoopbackPort silent(true);
  LoopbackPort closed(false);
  test::AddUserDataSource("SilentPostgres", {"Driver=PostgreSQL Unicode", "Servername=127.0.0.1",
                                             "Port=" + silent.Port(), "Database=tavrin", "Username=tavrin"});
  test::AddUserDataSource("RefusedPostgres", {"Driver=PostgreSQL Unicode", "Servername=127.0.0.1",
                                              "Port=" + closed.Port(), "Database=tavrin", "Username=tavrin"});
  test::AddUserDataSource("RefusedMariaDB", {"Driver=MariaDB Unicode", "Server=127.0.0.1", "Port=" + closed.Port(),
                                             "Database=tavrin"});
  // Fails on the local socket path, without any TCP connection.
  test::AddUserDataSource("GoneMariaDB", {"Driver=MariaDB Unicode", "Socket=/nonexistent/mysql.sock",
                                          "Database=tavrin"});
  CAppContext context;
  for (const char* source : {"SilentPostgres", "RefusedPostgres", "RefusedMariaDB", "GoneMariaDB"}) {
    COdbcConnection connection(context);
    std::string text;
    // The steady clock is unaffected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Connect("TAVRINDSN", 0, source, "tavrin", "", &text), 0) << source;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // Whole seconds are truncated, so anything under 16 seconds passes; the margin above the
    // time-out allows for slow machines.
    EXPECT_LE(seconds, 15) << source << " waited past the 5 s login time-out";
    EXPECT_EQ(text.rfind("Failed to connect to database.\n\nODBC Reports : \n\n SQLSTATE:", 0), 0u) << text;
    EXPECT_NE(text.find("Driver Message:=' "), std::string::npos);
    // Starts as true so that the check below proves ClassifyConnectError cleared it. A server that
    // cannot be reached must not lead to a login prompt.
    bool needsLogin = true;
    ClassifyConnectError(SQL_HANDLE_DBC, connection.GetConnectionHandle(), needsLogin);
    EXPECT_FALSE(needsLogin) << source << ": " << text;
  }
}

// The MySQL family is told by what the driver says of itself, whatever the
// driver is named: Debian's "MariaDB Unicode" (TavrinMariaDB) and the same
// driver under a name with "MySQL" in it alike. Names go in back quotes, so
// keywords and odd names work; the table list holds the connected
// database's tables only.
TEST(MySqlSourceTest, TheDriverTellsTheFamilyAndItsQuote) {
  for (const char* source : {"TavrinMariaDB", "TavrinMySQL"}) {
    CAppContext context;
    COdbcConnection connection(context);
    std::string text;
    ASSERT_EQ(connection.Connect("TAVRINDSN", 0, source, "tavrin", "", &text), 1) << text;
    EXPECT_EQ(context.sourceIsMySql, 1u) << source;
    EXPECT_TRUE(connection.GetDialect().mysqlFamily) << source;
    const NameQuoting quoting = NameQuotingOf(connection);
    EXPECT_EQ(quoting.quote, '`') << source;
    const SQLHDBC dbc = connection.GetConnectionHandle();
    ASSERT_EQ(Execute(dbc, "DROP TABLE IF EXISTS `group`"), "");
    // Three awkward column names: a keyword, one containing a back quote, doubled here as SQL
    // requires, and one containing a double quote.
    ASSERT_EQ(Execute(dbc, "CREATE TABLE `group` (`select` INT, `odd ``name` VARCHAR(10), `dq\"x` INT)"), "");
    ASSERT_EQ(Execute(dbc, "INSERT INTO `group` VALUES (1, 'one', 5), (2, 'two', 6), (3, 'three', 7)"), "");
    // Lies in another database of the same server, to show that the table list leaves it out. It
    // is kept between runs, hence IF NOT EXISTS.
    ASSERT_EQ(Execute(dbc, "CREATE TABLE IF NOT EXISTS tavrin_other.elsewhere (id INT)"), "");

    const std::vector<std::string> tables = connection.ListTables(true);
    EXPECT_NE(std::find(tables.begin(), tables.end(), "group"), tables.end()) << source;
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "elsewhere"), tables.end()) << source;
    for (const std::string& table : tables) {
      EXPECT_EQ(table.find("innodb_"), std::string::npos) << source << " lists a system table: " << table;
    }
    std::string name = "group";
    std::vector<std::string> columns;
    std::vector<int16_t> types;
    ASSERT_EQ(connection.ListColumns(name, columns, types), 3);
    // The catalog returns raw names, with the back quote single again; quoting is added when the
    // query names are built.
    EXPECT_EQ(columns, (std::vector<std::string>{"select", "odd `name", "dq\"x"}));

    const std::vector<TableChoice> choice = {{"group", true}};
    std::vector<FieldChoice> fields;
    std::vector<std::string> names;
    for (const std::string& column : columns) {
      // Leaves the last column unticked, so the query must list its fields instead of using a
      // star. The names list still holds all three, since conditions and sort keys index into it.
      fields.push_back({FieldQueryName("group", column, 1, quoting), column != "dq\"x"});
      names.push_back(fields.back().queryName);
    }
    QueryConditions conditions;
    // Conjunction 0, comparison 5 and field 0 give `select` >= 2, and the sort key below gives
    // field 1 descending.
    conditions.conditions = {FilterCondition::Make(0, 5, 0)};
    conditions.values = {"2"};
    conditions.sortKeys = {SortKey::Make(1, 1)};
    const std::string query = ComposeQuery(choice, fields, names, conditions, quoting);
    EXPECT_EQ(query, "Select  `select` ,  `odd ``name`  From `group` Where `select` >= 2 Order By `odd ``name` DESC");
    COdbcTableReader reader(context);
    ASSERT_EQ(reader.Open(dbc, query), 1) << reader.ReportStatementError();
    EXPECT_EQ(reader.GetRowCount(), 2);
    ASSERT_TRUE(reader.SelectRow(0));
    // The filter keeps "two" and "three"; in descending order "two" comes first, because w sorts
    // after h.
    EXPECT_EQ(reader.GetValueText(0, 1), "two");
    reader.Close();
    const std::string all = ComposeTableQuery({"group"}, quoting);
    // The recogniser needs the family flag to accept a table name in back quotes.
    EXPECT_TRUE(IsSelectAllFromOneTable(all, context.sourceIsMySql != 0));
    ASSERT_EQ(reader.Open(dbc, all), 1) << reader.ReportStatementError();
    EXPECT_EQ(reader.GetRowCount(), 3);
  }

  // PostgreSQL: double quotes, not of the family.
  CAppContext context;
  COdbcConnection connection(context);
  std::string text;
  ASSERT_EQ(connection.Connect("TAVRINDSN", 0, "TavrinPostgres", "tavrin", "", &text), 1) << text;
  EXPECT_EQ(context.sourceIsMySql, 0u);
  EXPECT_EQ(NameQuotingOf(connection).quote, '"');
  // The Where part disqualifies the query, although it selects all fields of one table.
  EXPECT_FALSE(IsSelectAllFromOneTable("Select  *  From dbt_orders Where Id = 1", context.sourceIsMySql != 0));
  connection.Disconnect();
  // The dialect can still be asked for after Disconnect and then reads as double quotes outside
  // the MySQL family.
  EXPECT_EQ(connection.GetDialect().quoting.quote, '"');
  EXPECT_FALSE(connection.GetDialect().mysqlFamily);
}

}  // namespace
}  // namespace tavrin
