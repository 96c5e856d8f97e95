// Writing backup copies back into a SQLite data source through the real
// driver manager and the SQLite ODBC driver: the rows come back, empty
// values become NULL, a refused row leaves the table as it was, and a name
// that is not a table of the source is refused before anything is deleted.
#include <gtest/gtest.h>

#include <cstdio>

#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreIntoTable.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "tests/db/OdbcTestSupport.h"
#include "tests/restore/ClientRows.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin {
namespace {

// The same text comes back as the source text of a backup made over this connection, which is how
// the session test can check what a copy remembers about its origin.
constexpr const char* kDataSource = "TavrinRestoreSqlite";

// GoogleTest builds a new fixture for each test, and the folder is emptied first, so no table or
// row carries over from one test to the next. The connection is declared after the context it is
// built from, so it is also destroyed before it.
class RestoreSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::FreshFolder("sqlite");
    const std::string file = folder_ + "/orders.db";
    // The folder has just been emptied, so no database file exists here; SQLite creates it when a
    // test makes its first table. Two tests later open the same path with the sqlite3 program.
    test::AddUserDataSource(kDataSource, {"Driver=SQLite3", "Database=" + file});
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an open
    // connection.
    ASSERT_EQ(connection_.Connect(kOwnDataSourceName, 0, kDataSource, "", "", &error_), 1) << error_;
  }

  // Asked for on each call and not kept, because some tests disconnect and one of them connects
  // again, after which an older handle is no longer valid.
  SQLHDBC Dbc() { return connection_.GetConnectionHandle(); }

  // Opens the backup copy and returns its source information.
  SourceInformation OpenBackup(const std::string& path) {
    // An ASSERT cannot stand here, as it needs a function that returns nothing. The copy stays
    // open in backup_ for the restore that follows.
    EXPECT_TRUE(backup_.Open(path));
    return backup_.ReadSourceBlock().information;
  }

  std::string folder_;
  std::string error_;
  CAppContext context_;
  COdbcConnection connection_{context_};
  CPdbTableFile backup_;
};

TEST_F(RestoreSqliteTest, TheTableGetsTheBackupRowsBackAndEmptyValuesBecomeNull) {
  // Row 1 has a value in every column, with two UTF-8 bytes in the name. Row 2 has a line break,
  // negative numbers and NULLs. Row 3 has the empty texts and zeros that a copy cannot tell from
  // no value.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"CREATE TABLE orders (Id INTEGER, Name VARCHAR(40), Price DOUBLE, Qty SMALLINT,"
                                     " Day DATE, At TIME, Note VARCHAR(20))",
                                     "INSERT INTO orders VALUES (1, 'caf\xc3\xa9 au lait', 2.5, 3, '2024-02-29', "
                                     "'08:30:00', 'first')",
                                     "INSERT INTO orders VALUES (2, 'two'||char(10)||'lines', -1.25, -7, NULL, NULL, "
                                     "NULL)",
                                     "INSERT INTO orders VALUES (3, '', 0, 0, '1999-12-31', '00:00:00', '')"}),
            "");
  const std::vector<std::string> before = test::QueryRows(Dbc(), "SELECT * FROM orders ORDER BY Id");
  const std::string path = folder_ + "/Backup_1_123_M_orders.pdb";
  uint16_t kind = 0;
  ASSERT_EQ(test::MakeBackup(connection_, context_, "orders", path, &kind), "");
  EXPECT_EQ(kind, kSourceKindPlain);

  // Later changes on the desktop: a row gone, one changed, one added.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM orders WHERE Id = 1", "UPDATE orders SET Name = 'changed'",
                                     "INSERT INTO orders VALUES (9, 'new', 1, 1, NULL, NULL, 'x')"}),
            "");

  // Only the opening matters here: RestoreIntoTable takes the table name directly, so the returned
  // source information is not needed.
  OpenBackup(path);
  const RestoreOutcome outcome = RestoreIntoTable(backup_, connection_, "orders");
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_EQ(outcome.rows, 3);
  // Which way the rows went in is printed and not checked, since the expectations below hold for
  // both.
  std::printf("rows added by %s\n", outcome.addedByInsert ? "INSERT" : "bulk add");
  const std::vector<std::string> after = test::QueryRows(Dbc(), "SELECT * FROM orders ORDER BY Id");
  // The changed table also held three rows, 2, 3 and 9, so the count alone would not show a
  // restore; the comparison with the earlier rows does.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  // An empty text, a time of 0:0 and the empty date of a NULL come back as
  // NULL; the row's other values as they were.
  EXPECT_EQ(test::QueryRows(Dbc(), "SELECT Id, Name IS NULL, At IS NULL, Note IS NULL, Day FROM orders WHERE Id = 3"),
            (std::vector<std::string>{"3|1|1|1|1999-12-31"}));
  // IS NULL gives 1 or 0 in SQLite. Asking this way tells a real NULL from a text, which the word
  // NULL in a row from QueryRows cannot do.
  EXPECT_EQ(test::QueryRows(Dbc(), "SELECT Day IS NULL, At IS NULL, Note IS NULL FROM orders WHERE Id = 2"),
            (std::vector<std::string>{"1|1|1"}));
}

TEST_F(RestoreSqliteTest, ATimestampKeepsItsSecondsAndFractions) {
  // One column has milliseconds and the other whole seconds. The value 23:59:59.999 is the sharp
  // case: rounded to a second it would land in the next year. The check prints seconds with three
  // decimals, so a plain 10 reads 10.000.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"CREATE TABLE stamps (Id INTEGER, Stamp TIMESTAMP, Plain TIMESTAMP)",
                                     "INSERT INTO stamps VALUES (1, '2024-03-01 13:45:10.125', "
                                     "'2024-03-01 13:45:10')",
                                     "INSERT INTO stamps VALUES (2, '1999-12-31 23:59:59.999', "
                                     "'2000-01-01 00:00:01')"}),
            "");
  const std::string path = folder_ + "/stamps.pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, "stamps", path), "");
  // The table is emptied so that the rows found afterwards can only have come from the copy.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM stamps"}), "");
  OpenBackup(path);
  const RestoreOutcome outcome = RestoreIntoTable(backup_, connection_, "stamps");
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  // Read by the sqlite3 program, not through the driver that wrote them.
  // SQLite keeps the text the driver wrote: compared as times.
  EXPECT_EQ(test::SqliteRows(folder_ + "/orders.db",
                             "SELECT Id, strftime('%Y-%m-%d %H:%M:%f', Stamp), strftime('%Y-%m-%d %H:%M:%f', Plain)"
                             " FROM stamps ORDER BY Id"),
            (std::vector<std::string>{"1|2024-03-01 13:45:10.125|2024-03-01 13:45:10.000",
                                      "2|1999-12-31 23:59:59.999|2000-01-01 00:00:01.000"}));
}

TEST_F(RestoreSqliteTest, ARowTheTableRefusesLeavesTheTableAsItWasAndSaysWhy) {
  // Without a unique key the table accepts Id 2 twice, so the copy can hold a pair that a stricter
  // table will refuse.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"CREATE TABLE items (Id INTEGER, Name VARCHAR(20))",
                                     "INSERT INTO items VALUES (1, 'a')", "INSERT INTO items VALUES (2, 'b')",
                                     "INSERT INTO items VALUES (2, 'duplicate')", "INSERT INTO items VALUES (4, 'd')"}),
            "");
  const std::string path = folder_ + "/items.pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, "items", path), "");
  // The desktop table now has a unique key, which the backup's third row
  // breaks.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DROP TABLE items", "CREATE TABLE items (Id INTEGER UNIQUE, Name VARCHAR(20))",
                                     "INSERT INTO items VALUES (10, 'kept')", "INSERT INTO items VALUES (11, 'kept too')"}),
            "");
  // These are Ids 10 and 11, neither of them in the copy, so a leftover or a lost row would show
  // at once.
  const std::vector<std::string> before = test::QueryRows(Dbc(), "SELECT * FROM items ORDER BY Id");

  OpenBackup(path);
  const RestoreOutcome outcome = RestoreIntoTable(backup_, connection_, "items");
  EXPECT_FALSE(outcome.restored);
  // Rows are counted from 1: the copy holds Ids 1, 2, 2, 4, so the second 2 is row 3. Rows 1 and 2
  // satisfy the key, which means the refusal comes part of the way through the rows.
  EXPECT_NE(outcome.errorText.find("Row 3 of the backup copy could not be written into items"), std::string::npos)
      << outcome.errorText;
  EXPECT_NE(outcome.errorText.find("SQLSTATE:"), std::string::npos) << outcome.errorText;
  EXPECT_NE(outcome.errorText.find("the table is as it was"), std::string::npos) << outcome.errorText;
  // A connection also sees its own uncommitted changes, so this check alone would not show what is
  // in the file; the same rows are therefore read again from outside.
  EXPECT_EQ(test::QueryRows(Dbc(), "SELECT * FROM items ORDER BY Id"), before);
  // And by the sqlite3 program, outside the driver.
  EXPECT_EQ(test::SqliteRows(folder_ + "/orders.db", "SELECT * FROM items ORDER BY Id"),
            (std::vector<std::string>{"10|kept", "11|kept too"}));

  // The connection is back in autocommit: a later change stays without a
  // commit.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"INSERT INTO items VALUES (12, 'later')"}), "");
  // An insert still waiting for a commit would not survive the disconnect. The count of 3 after
  // connecting again stands for Ids 10, 11 and 12.
  connection_.Disconnect();
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, 0, kDataSource, "", "", &error_), 1) << error_;
  EXPECT_EQ(test::QueryRows(Dbc(), "SELECT COUNT(*) FROM items"), (std::vector<std::string>{"3"}));
}

TEST_F(RestoreSqliteTest, ANameTheSourceDoesNotListIsRefusedBeforeAnythingIsDeleted) {
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"CREATE TABLE people (Id INTEGER)", "INSERT INTO people VALUES (1)"}), "");
  const std::string path = folder_ + "/people.pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, "people", path), "");
  OpenBackup(path);
  // Put between quotes unchanged, the first name would close the identifier after people and
  // append a DELETE. The last differs only in case: SQLite itself would take PEOPLE for people, so
  // the refusal comes from the restore comparing names exactly.
  for (const std::string& name : {std::string("people\" ; DELETE FROM \"people"), std::string("nosuch"),
                                  std::string("PEOPLE")}) {
    const RestoreOutcome outcome = RestoreIntoTable(backup_, connection_, name);
    EXPECT_FALSE(outcome.restored) << name;
    EXPECT_NE(outcome.errorText.find("has no table named"), std::string::npos) << outcome.errorText;
  }
  EXPECT_EQ(test::QueryRows(Dbc(), "SELECT * FROM people"), (std::vector<std::string>{"1"}));
}

TEST_F(RestoreSqliteTest, ATableNameWithAQuoteIsQuotedAsOneName) {
  // Inside a quoted SQL name a quote is written twice, so this creates a table whose name is
  // odd"name.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"CREATE TABLE \"odd\"\"name\" (Id INTEGER, Label VARCHAR(10))",
                                     "INSERT INTO \"odd\"\"name\" VALUES (5, 'five')"}),
            "");
  const std::string path = folder_ + "/odd.pdb";
  uint16_t kind = 0;
  // The plain name is passed here and to the restore, so each has to do its own quoting.
  ASSERT_EQ(test::MakeBackup(connection_, context_, "odd\"name", path, &kind), "");
  EXPECT_EQ(kind, kSourceKindPlain);
  EXPECT_EQ(QuotedTableName(connection_, "odd\"name"), "\"odd\"\"name\"");
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM \"odd\"\"name\""}), "");
  OpenBackup(path);
  const RestoreOutcome outcome = RestoreIntoTable(backup_, connection_, "odd\"name");
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_EQ(test::QueryRows(Dbc(), "SELECT * FROM \"odd\"\"name\""), (std::vector<std::string>{"5|five"}));
}

TEST_F(RestoreSqliteTest, TheSessionReopensTheNamedSourceShowsItsContentAndRefusesOtherKinds) {
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"CREATE TABLE stock (Id INTEGER, Name VARCHAR(10))",
                                     "INSERT INTO stock VALUES (1, 'one')", "INSERT INTO stock VALUES (2, 'two')"}),
            "");
  const std::string path = folder_ + "/stock.pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, "stock", path), "");
  // One row stays in the table against two in the copy, so the row counts below tell the current
  // content from the restored one.
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM stock WHERE Id = 1"}), "");
  // With the fixture's connection closed, the host has to open the source by itself from what the
  // copy says.
  connection_.Disconnect();

  SourceInformation source = OpenBackup(path);
  EXPECT_EQ(source.sourceText, kDataSource);
  // A separate context is used because MakeBackup left its table name and query in context_, and
  // the session must manage without them.
  CAppContext context;
  CRestoreSourceHost host(context);
  int logins = 0;
  // The comma expression counts the call and then returns false, so a login question would be both
  // noticed and declined. The count stays 0 because this source opens without one.
  ASSERT_EQ(ReopenBackupSource(host, source, [&](std::string&, std::string&) { return ++logins, false; }),
            ReopenResult::Opened);
  EXPECT_EQ(logins, 0);
  const std::string query = CurrentContentQuery(host, source);
  EXPECT_EQ(query, "Select * from \"stock\"");
  ASSERT_TRUE(host.FetchContents(query, nullptr));
  ASSERT_NE(host.GetActiveReader(), nullptr);
  EXPECT_EQ(host.GetActiveReader()->GetRowCount(), 1);

  // A backup of another kind is refused as it stands.
  SourceInformation query2 = source;
  query2.kind = kSourceKindStarQuery;
  EXPECT_EQ(RestoreBackupInto(host, backup_, query2).errorText, kNotValidBackupText);
  // The refusal must leave the source's content as it was: still the single row left by the
  // DELETE.
  EXPECT_EQ(host.GetActiveReader()->GetRowCount(), 1);

  const RestoreOutcome outcome = RestoreBackupInto(host, backup_, source);
  ASSERT_TRUE(outcome.restored) << outcome.errorText;
  EXPECT_EQ(outcome.rows, 2);
  // Fetched again because the reader used so far was filled from a query that ran before the
  // restore.
  ASSERT_TRUE(host.FetchContents(query, nullptr));
  EXPECT_EQ(host.GetActiveReader()->GetRowCount(), 2);
}

}  // namespace
}  // namespace tavrin
