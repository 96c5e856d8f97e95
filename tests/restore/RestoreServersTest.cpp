// Writing backup copies back into tables of the MariaDB server (through
// Debian's "MariaDB Unicode" driver: names in back quotes) and the PostgreSQL server the harness
// starts: the rows come back with every value kind, and a row refused
// part-way leaves the table as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreIntoTable.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "tests/db/OdbcTestSupport.h"
#include "tests/restore/ClientRows.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin {
namespace {

// A data source of the login role, whose password goes only to the
// connect; written before any test connects (the driver manager keeps what
// it read of odbc.ini while the file's time stamp stays the same).
class LoginDataSource : public ::testing::Environment {
 public:
  // GoogleTest runs this once, before the first test body. A fatal failure here keeps the tests
  // from running at all, so a missing environment directory shows up as one clear failure.
  void SetUp() override {
    const char* env = std::getenv("TAVRIN_TEST_ENV_DIR");
    // Must stop here on null: building a std::string from a null pointer a few lines down would be
    // undefined behaviour.
    ASSERT_NE(env, nullptr);
    // The server name is a directory, not a host. The PostgreSQL client library takes a name that
    // starts with a slash as the folder of a Unix socket, and the port then selects the socket
    // file in it.
    test::AddUserDataSource("RestoreLoginPostgres", {"Driver=PostgreSQL Unicode",
                                                     "Servername=" + std::string(env) + "/servers", "Port=54329",
                                                     "Database=tavrin", "Username=tavrin_login"});
    // The PostgreSQL driver with its updatable cursors switched off: it has
    // no bulk add then.
    test::AddUserDataSource("RestoreNoBulkPostgres", {"Driver=PostgreSQL Unicode",
                                                      "Servername=" + std::string(env) + "/servers", "Port=54329",
                                                      "Database=tavrin", "Username=tavrin", "UpdatableCursors=0"});
  }
};
// Registration happens during static initialisation, so it is in place before the tests are run.
// GoogleTest takes ownership of the object and deletes it; nothing here may do so. The pointer
// exists just to give the call a place at namespace scope.
[[maybe_unused]] ::testing::Environment* const kLoginDataSource =
    ::testing::AddGlobalTestEnvironment(new LoginDataSource);

// What differs between the servers, so that one test body serves both. MariaDb() and Postgres()
// fill it by position: a field added or moved here has to be added or moved in both lists, and
// neighbours of the same type would be swapped without a compile error.
struct Server {
  // Also becomes the last part of the test name, so it may hold letters, digits and underscores
  // but no spaces or dashes.
  const char* name;
  const char* dataSource;
  // Handed to the backup and restore calls, which quote it. Its letter case must therefore match
  // the server's catalogue exactly.
  const char* table;        // as the server lists it
  const char* tableInSql;   // as our own statements name it
  const char* createTable;  // the value kinds of a restorable table
  // Makes the server refuse the second of two rows with the same Id, which createTable accepts.
  const char* uniqueTable;  // the same table with a unique key on Id
  char quote;               // the server's identifier quote
  const char* stampTable;  // timestamps with and without fractions of a second
  // The server's own command-line client.
  std::vector<std::string> (*clientRows)(const std::string& sql);
};

std::vector<std::string> MariaDbClientRows(const std::string& sql) { return test::MariaDbRows(sql); }

// InnoDB is named outright because the refused-row test needs a table whose changes can be rolled
// back. A MyISAM table would keep the rows added before the refusal.
Server MariaDb() {
  return {"MariaDB", "TavrinMariaDB", "RestoreOrders", "RestoreOrders",
          "CREATE TABLE RestoreOrders (Id INT, Name VARCHAR(30), Price DOUBLE, Ratio FLOAT, Qty SMALLINT, Tiny TINYINT,"
          " Day DATE, At TIME, Stamp DATETIME, Note VARCHAR(10)) ENGINE=InnoDB",
          "CREATE TABLE RestoreOrders (Id INT UNIQUE, Name VARCHAR(30), Price DOUBLE, Ratio FLOAT, Qty SMALLINT,"
          " Tiny TINYINT, Day DATE, At TIME, Stamp DATETIME, Note VARCHAR(10)) ENGINE=InnoDB",
          '`',
          "CREATE TABLE RestoreStamps (Id INT, Stamp DATETIME(3), Plain DATETIME) ENGINE=InnoDB",
          MariaDbClientRows};
}

// PostgreSQL folds unquoted names to lower case, hence the lower-case table name where MariaDB has
// RestoreOrders. It has no TINYINT, so Tiny is a SMALLINT here. TIMESTAMP(0) gives Plain whole
// seconds, as a bare DATETIME does in MariaDB.
Server Postgres() {
  return {"PostgreSQL", "TavrinPostgres", "restoreorders", "restoreorders",
          "CREATE TABLE restoreorders (Id INTEGER, Name VARCHAR(30), Price DOUBLE PRECISION, Ratio REAL, Qty SMALLINT,"
          " Tiny SMALLINT, Day DATE, At TIME, Stamp TIMESTAMP, Note VARCHAR(10))",
          "CREATE TABLE restoreorders (Id INTEGER UNIQUE, Name VARCHAR(30), Price DOUBLE PRECISION, Ratio REAL,"
          " Qty SMALLINT, Tiny SMALLINT, Day DATE, At TIME, Stamp TIMESTAMP, Note VARCHAR(10))",
          '"',
          "CREATE TABLE restorestamps (Id INTEGER, Stamp TIMESTAMP(3), Plain TIMESTAMP(0))",
          test::PostgresRows};
}

// GoogleTest builds a new fixture object for each test, so every test has its own connection and
// depends on no rows left by another: the bodies drop and recreate the tables they use.
class RestoreServersTest : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    // Connect reports success as 1. Skipping in SetUp also keeps the test body from running, so
    // the bodies can rely on an open connection.
    if (connection_.Connect(kOwnDataSourceName, 0, GetParam().dataSource, "tavrin", "", &error_) != 1) {
      GTEST_SKIP() << GetParam().name << " is not running: " << error_;
    }
  }
  SQLHDBC Dbc() { return connection_.GetConnectionHandle(); }
  std::string Table() { return GetParam().tableInSql; }
  // The sort matters: a restore adds the rows anew, and without ORDER BY the server may return
  // them in another order, which would fail the comparison although the contents agree.
  std::vector<std::string> Rows() { return test::QueryRows(Dbc(), "SELECT * FROM " + Table() + " ORDER BY Id"); }

  std::string error_;
  // Declared before connection_, which is constructed from it; members are initialised in
  // declaration order and destroyed in reverse.
  CAppContext context_;
  COdbcConnection connection_{context_};
};

// Takes the table's rows, makes a backup, damages the table, restores, and expects the same rows
// through the same connection.
TEST_P(RestoreServersTest, TheRowsComeBackWithEveryValueKind) {
  // The fractions, such as 0.25, -1.5 and 12345678.5, are exact in binary, so comparing them as
  // text cannot fail through rounding. 32767 is the largest SMALLINT, the name holds a two-byte
  // UTF-8 letter, and the third row puts NULL in the text, date, time and timestamp columns.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DROP TABLE IF EXISTS " + Table(), GetParam().createTable,
                                     "INSERT INTO " + Table() + " VALUES (1, 'caf\xc3\xa9', 12345678.5, 0.25, -300, 7,"
                                     " '2024-02-29', '08:30:00', '2024-03-01 09:15:30', 'n')",
                                     "INSERT INTO " + Table() + " VALUES (2, 'two words', -0.125, -1.5, 32767, -8,"
                                     " '1999-12-31', '23:59:00', '2000-01-01 00:00:00', NULL)",
                                     "INSERT INTO " + Table() +
                                         " VALUES (3, NULL, 0, 0, 0, 0, NULL, NULL, NULL, NULL)"}),
            "");
  const std::vector<std::string> before = Rows();
  const std::string path = test::CurrentFolder() + "/" + GetParam().table + ".pdb";
  uint16_t kind = 0;
  ASSERT_EQ(test::MakeBackup(connection_, context_, GetParam().table, path, &kind), "");
  EXPECT_EQ(kind, kSourceKindPlain);
  // Leaves rows 1 and 3, both with a wrong name. Adding just the missing row would not pass, and
  // neither would appending the backup to what is there, which would give five rows.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM " + Table() + " WHERE Id = 2",
                                     "UPDATE " + Table() + " SET Name = 'changed'"}),
            "");

  // Expects `RestoreOrders` in back quotes for MariaDB and "restoreorders" in double quotes for
  // PostgreSQL.
  EXPECT_EQ(QuotedTableName(connection_, GetParam().table),
            GetParam().quote + std::string(GetParam().table) + GetParam().quote);
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(path));
  const RestoreOutcome outcome = RestoreIntoTable(backup, connection_, GetParam().table);
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  // Both ways of adding rows are accepted here; the output records which one the driver led to.
  std::printf("%s: rows added by %s\n", GetParam().name, outcome.addedByInsert ? "INSERT" : "bulk add");
  EXPECT_EQ(outcome.rows, 3);
  EXPECT_EQ(Rows(), before);
}

// The backup is made from a table without a key, holding Ids 1, 2 and 2. The table is then
// recreated with a unique Id, so rows 1 and 2 of the backup go in and row 3 is refused, after the
// table has already been changed.
TEST_P(RestoreServersTest, ARowRefusedPartWayLeavesTheTableAsItWas) {
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DROP TABLE IF EXISTS " + Table(), GetParam().createTable,
                                     "INSERT INTO " + Table() + " (Id, Name) VALUES (1, 'a')",
                                     "INSERT INTO " + Table() + " (Id, Name) VALUES (2, 'b')",
                                     "INSERT INTO " + Table() + " (Id, Name) VALUES (2, 'again')"}),
            "");
  const std::string path = test::CurrentFolder() + "/" + GetParam().table + "_dup.pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, GetParam().table, path), "");
  // Id 10 occurs nowhere in the backup, so the clash can come just from the backup's own pair of
  // 2s. The row also shows whether the removal of old rows was undone along with the additions.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DROP TABLE " + Table(), GetParam().uniqueTable,
                                     "INSERT INTO " + Table() + " (Id, Name) VALUES (10, 'kept')"}),
            "");
  // Names two columns so that the client's line is simply 10|kept, without the columns the insert
  // left NULL.
  const std::string sql = "SELECT Id, Name FROM " + Table() + " ORDER BY Id";
  const std::vector<std::string> before = GetParam().clientRows(sql);
  ASSERT_EQ(before, (std::vector<std::string>{"10|kept"}));
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(path));
  const RestoreOutcome outcome = RestoreIntoTable(backup, connection_, GetParam().table);
  EXPECT_FALSE(outcome.restored);
  EXPECT_NE(outcome.errorText.find("Row 3 of the backup copy"), std::string::npos) << outcome.errorText;
  // Class 23 of SQLSTATE is an integrity constraint violation. Matching the class alone covers
  // both servers: MariaDB reports a duplicate key as 23000, PostgreSQL as 23505.
  EXPECT_NE(outcome.errorText.find("SQLSTATE:23"), std::string::npos) << outcome.errorText;
  EXPECT_NE(outcome.errorText.find("the table is as it was"), std::string::npos) << outcome.errorText;
  // Read by the server's own client.
  EXPECT_EQ(GetParam().clientRows(sql), before);
}

TEST_P(RestoreServersTest, ATimestampKeepsItsSecondsAndFractions) {
  // The quote character tells the servers apart here. The names must agree with those in
  // stampTable, in the case each server lists them.
  const std::string table = GetParam().quote == '"' ? "restorestamps" : "RestoreStamps";
  // Losing the fraction would turn .125 into a whole second, and rounding .999 would carry row 2
  // over into the year 2000. Either would show in the comparison at the end.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DROP TABLE IF EXISTS " + table, GetParam().stampTable,
                                     "INSERT INTO " + table +
                                         " VALUES (1, '2024-03-01 13:45:10.125', '2024-03-01 13:45:10')",
                                     "INSERT INTO " + table +
                                         " VALUES (2, '1999-12-31 23:59:59.999', '2000-01-01 00:00:01')"}),
            "");
  const std::string path = test::CurrentFolder() + "/" + table + ".pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, table, path), "");
  // With the table empty, rows found later can have come from nowhere but the backup.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM " + table}), "");
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(path));
  const RestoreOutcome outcome = RestoreIntoTable(backup, connection_, table);
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  // Compared with literal text rather than an earlier reading, so a fraction lost while reading
  // could not go unnoticed on both sides.
  EXPECT_EQ(GetParam().clientRows("SELECT Id, Stamp, Plain FROM " + table + " ORDER BY Id"),
            (std::vector<std::string>{"1|2024-03-01 13:45:10.125|2024-03-01 13:45:10",
                                      "2|1999-12-31 23:59:59.999|2000-01-01 00:00:01"}));
}

// Runs each TEST_P above once per server. The lambda replaces the default index in the test name
// with the server's name, and these names must differ from each other.
INSTANTIATE_TEST_SUITE_P(Servers, RestoreServersTest, ::testing::Values(MariaDb(), Postgres()),
                         [](const auto& info) { return std::string(info.param.name); });

// A MySQL-family source, under Debian's driver name and under a name with
// "MySQL" in it: every name goes in the back quote, so a table named by a
// keyword, a column named by one, and a name holding the back quote all take
// their rows.
TEST(RestoreMySqlTest, KeywordsAndOddNamesAreQuotedWithTheBackQuote) {
  for (const char* source : {"TavrinMariaDB", "TavrinMySQL"}) {
    CAppContext context;
    COdbcConnection connection(context);
    std::string error;
    if (connection.Connect(kOwnDataSourceName, 0, source, "tavrin", "", &error) != 1) {
      // The skip returns from the whole test, not just from this round of the loop.
      GTEST_SKIP() << "MariaDB is not running: " << error;
    }
    EXPECT_EQ(QuotedTableName(connection, "group"), "`group`");
    // A quote inside the name is doubled: odd `name becomes `odd ``name`, so the inner quote does
    // not end the name.
    EXPECT_EQ(QuotedTableName(connection, "odd `name"), "`odd ``name`");
    const SQLHDBC dbc = connection.GetConnectionHandle();
    for (const char* table : {"group", "odd `name"}) {
      const std::string quoted = QuotedTableName(connection, table);
      // The test quotes the column names select and from by hand in its own statements; the
      // restore has to quote them itself when it adds rows.
      ASSERT_EQ(test::ExecuteAll(dbc, {"DROP TABLE IF EXISTS " + quoted,
                                       "CREATE TABLE " + quoted + " (`select` INT, `from` VARCHAR(10))",
                                       "INSERT INTO " + quoted + " VALUES (4, 'four'), (5, 'five')"}),
                "");
      const std::string path = test::CurrentFolder() + "/keyword.pdb";
      ASSERT_EQ(test::MakeBackup(connection, context, table, path), "") << source << " " << table;
      // Leaves Ids 5 and 6. To get back to 4 and 5 the restore must both bring a row back and
      // remove one.
      ASSERT_EQ(test::ExecuteAll(dbc, {"DELETE FROM " + quoted + " WHERE `select` = 4",
                                       "INSERT INTO " + quoted + " VALUES (6, 'six')"}),
                "");
      CPdbTableFile backup;
      ASSERT_TRUE(backup.Open(path));
      const RestoreOutcome outcome = RestoreIntoTable(backup, connection, table);
      ASSERT_TRUE(outcome.restored) << source << " " << table << ": " << outcome.errorText;
      EXPECT_EQ(test::QueryRows(dbc, "SELECT * FROM " + quoted + " ORDER BY `select`"),
                (std::vector<std::string>{"4|four", "5|five"}))
          << source << " " << table;
    }
  }
}

// A MyISAM table cannot undo: the user is asked first, and a restore that
// fails at row 3 puts the rows the table held back, as the server's own
// client then shows.
TEST(RestoreMyIsamTest, ARestoreThatFailsPutsTheKeptRowsBackAndOnlyThenSaysSo) {
  CAppContext context;
  COdbcConnection connection(context);
  std::string error;
  if (connection.Connect(kOwnDataSourceName, 0, "TavrinMySQL", "tavrin", "", &error) != 1) {
    GTEST_SKIP() << "MariaDB is not running: " << error;
  }
  const SQLHDBC dbc = connection.GetConnectionHandle();
  // Id 2 occurs twice, which the table accepts while it has no key. InnoOrders is there for
  // contrast: its engine can roll back, so checking it must give no warning.
  ASSERT_EQ(test::ExecuteAll(dbc, {"DROP TABLE IF EXISTS MyIsamOrders", "DROP TABLE IF EXISTS InnoOrders",
                                   "CREATE TABLE InnoOrders (Id INT) ENGINE=InnoDB",
                                   "CREATE TABLE MyIsamOrders (Id INT, Name VARCHAR(20), At DATETIME) ENGINE=MyISAM",
                                   "INSERT INTO MyIsamOrders VALUES (1, 'a', '2024-01-02 03:04:05')",
                                   "INSERT INTO MyIsamOrders VALUES (2, 'b', NULL)",
                                   "INSERT INTO MyIsamOrders VALUES (2, 'again', NULL)",
                                   "INSERT INTO MyIsamOrders VALUES (4, 'd', NULL)"}),
            "");
  EXPECT_EQ(CheckRestoreIntoTable(connection, "InnoOrders").warning, "");
  const std::string path = test::CurrentFolder() + "/myisam.pdb";
  ASSERT_EQ(test::MakeBackup(connection, context, "MyIsamOrders", path), "");
  // Name is part of the sort because two rows share Id 2; by Id alone their order would be left to
  // the server.
  const std::vector<std::string> backupRows = test::MariaDbRows("SELECT * FROM MyIsamOrders ORDER BY Id, Name");
  // The recreated table refuses the second Id 2. Its three rows hold a date with seconds, a
  // non-ASCII name and NULLs, so writing them back has to preserve each of these.
  ASSERT_EQ(test::ExecuteAll(dbc, {"DROP TABLE MyIsamOrders",
                                   "CREATE TABLE MyIsamOrders (Id INT UNIQUE, Name VARCHAR(20), At DATETIME)"
                                   " ENGINE=MyISAM",
                                   "INSERT INTO MyIsamOrders VALUES (10, 'kept', '1999-12-31 23:59:59')",
                                   "INSERT INTO MyIsamOrders VALUES (11, 'caf\xc3\xa9', NULL)",
                                   "INSERT INTO MyIsamOrders VALUES (12, NULL, NULL)"}),
            "");
  const std::vector<std::string> found = test::MariaDbRows("SELECT * FROM MyIsamOrders ORDER BY Id");
  // Guards the later comparisons: two empty lists would also be equal.
  ASSERT_EQ(found.size(), 3u);

  const RestoreTargetCheck check = CheckRestoreIntoTable(connection, "MyIsamOrders");
  EXPECT_TRUE(check.possible);
  EXPECT_NE(check.warning.find("MyISAM"), std::string::npos) << check.warning;
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(path));
  // Without the user's word nothing is touched.
  RestoreOutcome outcome = RestoreIntoTable(backup, connection, "MyIsamOrders");
  EXPECT_FALSE(outcome.restored);
  // Tells a restore that waits for the user's agreement from one that was tried and failed.
  EXPECT_TRUE(outcome.needsConsent);
  EXPECT_EQ(test::MariaDbRows("SELECT * FROM MyIsamOrders ORDER BY Id"), found);

  RestoreOptions agreed;
  // Carries the user's agreement to a restore that cannot be rolled back.
  agreed.withoutRollback = true;
  outcome = RestoreIntoTable(backup, connection, "MyIsamOrders", agreed);
  EXPECT_FALSE(outcome.restored);
  EXPECT_NE(outcome.errorText.find("Row 3 of the backup copy"), std::string::npos) << outcome.errorText;
  EXPECT_NE(outcome.errorText.find("were written back; the table is as it was"), std::string::npos)
      << outcome.errorText;
  EXPECT_EQ(test::MariaDbRows("SELECT * FROM MyIsamOrders ORDER BY Id"), found);

  // Without the clash the backup's rows go in.
  ASSERT_EQ(test::ExecuteAll(dbc, {"ALTER TABLE MyIsamOrders DROP INDEX Id"}), "");
  // The dropped index is called Id because MariaDB names an unnamed unique key after its first
  // column. The same backup object serves for the third time, so a restore must read its rows from
  // the beginning even after one that stopped at row 3.
  outcome = RestoreIntoTable(backup, connection, "MyIsamOrders", agreed);
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_EQ(test::MariaDbRows("SELECT * FROM MyIsamOrders ORDER BY Id, Name"), backupRows);
}

// Uses the data source with UpdatableCursors=0, so the rows have to go in by INSERT statements.
TEST(RestoreNoBulkAddTest, ADriverWithoutBulkAddGetsTheRowsByInsert) {
  CAppContext context;
  COdbcConnection connection(context);
  std::string error;
  if (connection.Connect(kOwnDataSourceName, 0, "RestoreNoBulkPostgres", "", "", &error) != 1) {
    GTEST_SKIP() << "PostgreSQL is not running: " << error;
  }
  const SQLHDBC dbc = connection.GetConnectionHandle();
  ASSERT_EQ(test::ExecuteAll(dbc, {"DROP TABLE IF EXISTS restorenobulk",
                                   "CREATE TABLE restorenobulk (Id INTEGER UNIQUE, Name VARCHAR(20), Day DATE)",
                                   "INSERT INTO restorenobulk VALUES (1, 'one', '2020-01-31')",
                                   "INSERT INTO restorenobulk VALUES (2, NULL, NULL)"}),
            "");
  const std::vector<std::string> before = test::QueryRows(dbc, "SELECT * FROM restorenobulk ORDER BY Id");
  const std::string path = test::CurrentFolder() + "/nobulk.pdb";
  ASSERT_EQ(test::MakeBackup(connection, context, "restorenobulk", path), "");
  // Row 2 stays in the table. As Id is unique, the restore has to clear the old rows before it
  // adds the backup's, or Id 2 would clash.
  ASSERT_EQ(test::ExecuteAll(dbc, {"DELETE FROM restorenobulk WHERE Id = 1"}), "");
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(path));
  const RestoreOutcome outcome = RestoreIntoTable(backup, connection, "restorenobulk");
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_TRUE(outcome.addedByInsert);
  EXPECT_EQ(test::QueryRows(dbc, "SELECT * FROM restorenobulk ORDER BY Id"), before);
}

TEST(RestoreLoginTest, TheSessionAsksOnceForALoginWhenTheSourceWantsOne) {
  CAppContext context;
  CRestoreSourceHost host(context);
  std::string error;
  // A first try without a password sorts out the cases: success means there is no login to test,
  // and a failure for any other reason than the login is taken as a server that is not running.
  if (host.OpenSource("RestoreLoginPostgres", "", "", 0, error)) GTEST_SKIP() << "the server asks for no password";
  if (!host.ConnectFailedForLogin()) GTEST_SKIP() << "PostgreSQL is not running: " << error;
  SourceInformation source;
  source.sourceText = "RestoreLoginPostgres";
  source.tableName = "restoreorders";
  source.kind = kSourceKindPlain;
  int prompts = 0;
  // The lambda below captures this by reference, so assigning a new value later changes what the
  // same prompt types in.
  std::string password = "wrong";
  auto login = [&](std::string& user, std::string& typed) {
    ++prompts;
    user = "tavrin_login";
    typed = password;
    return true;
  };
  // Refused again after the prompt: no second prompt.
  EXPECT_EQ(ReopenBackupSource(host, source, login), ReopenResult::Failed);
  EXPECT_EQ(prompts, 1);
  // Cancelled.
  EXPECT_EQ(ReopenBackupSource(host, source, [&](std::string&, std::string&) { return ++prompts, false; }),
            ReopenResult::Failed);
  // The second prompt returned false, the answer for a cancelled login, and the reopening ended as
  // Failed without asking again.
  EXPECT_EQ(prompts, 2);
  password = "tavrin-secret";
  EXPECT_EQ(ReopenBackupSource(host, source, login), ReopenResult::Opened);
  // One prompt for each of the three reopenings: what was typed before is not reused.
  EXPECT_EQ(prompts, 3);
  // The table name arrives in double quotes, PostgreSQL's identifier quote. Just the query text is
  // checked; no rows are fetched.
  EXPECT_EQ(CurrentContentQuery(host, source), "Select * from \"restoreorders\"");
}

}  // namespace
}  // namespace tavrin
