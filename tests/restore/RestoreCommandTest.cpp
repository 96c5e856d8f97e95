// tavrin-cli restore as the user runs it: a backup exported from a SQLite
// data source is written back; a backup of a query, not of a table, is
// refused; a refused connection is reported by the table's name.
#include <gtest/gtest.h>

#include "desktop/db/OdbcConnection.h"
#include "tests/db/OdbcTestSupport.h"
#include "tests/handheld/CliSupport.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin {
namespace {

// Gives each test a fresh folder with a SQLite table of three orders, registered as a data source.
// The tests change and read the table through connection_, while the command finds the same file
// by the data source's name, so Rows shows what the command really left in the database.
class RestoreCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::FreshFolder("command");
    database_ = folder_ + "/shop.db";
    tavrin::test::AddUserDataSource("TavrinRestoreCli", std::vector<std::string>{"Driver=SQLite3", "Database=" + database_});
    ASSERT_EQ(connection_.Connect(kOwnDataSourceName, 0, "TavrinRestoreCli", "", "", &error_), 1) << error_;
    ASSERT_EQ(test::ExecuteAll(connection_.GetConnectionHandle(),
                               {"CREATE TABLE orders (Id INTEGER, Item VARCHAR(20), Qty SMALLINT)",
                                "INSERT INTO orders VALUES (1, 'tea', 2)", "INSERT INTO orders VALUES (2, 'milk', 1)",
                                "INSERT INTO orders VALUES (3, 'bread', 4)"}),
              "");
  }
  std::vector<std::string> Rows() {
    return test::QueryRows(connection_.GetConnectionHandle(), "SELECT * FROM orders ORDER BY Id");
  }

  std::string folder_;
  std::string database_;
  std::string error_;
  // Declared before connection_, which is built from it; members are destroyed in reverse order,
  // so the context also outlives the connection.
  CAppContext context_;
  COdbcConnection connection_{context_};
};

TEST_F(RestoreCommandTest, AnExportedTableIsWrittenBack) {
  const std::vector<std::string> before = Rows();
  const std::string backup = folder_ + "/Backup_1_123_P_orders.pdb";
  const test::CommandResult exported =
      test::RunCli({"export", "dsn:TavrinRestoreCli", "--table", "orders", "-o", backup, "--edition", "2"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Rows 2 and 3 are deleted after the export, so the restore has something to bring back, and the
  // command must report all 3 rows, not just the 2 missing ones.
  ASSERT_EQ(test::ExecuteAll(connection_.GetConnectionHandle(), {"DELETE FROM orders WHERE Id > 1"}), "");

  const test::CommandResult restored = test::RunCli({"restore", backup});
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  EXPECT_EQ(restored.out, "restored 3 rows into orders\n");
  EXPECT_EQ(Rows(), before);
}

TEST_F(RestoreCommandTest, ABackupOfAQueryIsRefusedAndTheTableStays) {
  const std::string backup = folder_ + "/sorted.pdb";
  // The "order by" makes this a backup of a query, although --table still names orders.
  const test::CommandResult exported = test::RunCli({"export", "dsn:TavrinRestoreCli", "--sql",
                                                     "Select * from orders order by Id", "--table", "orders", "-o",
                                                     backup, "--edition", "2"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Makes sure the export recorded a query; without this the refusal below could have another
  // cause.
  EXPECT_NE(exported.out.find("source kind 2"), std::string::npos) << exported.out;
  // The backup now holds three rows and the table two, so a restore that went ahead by mistake
  // would show in Rows.
  ASSERT_EQ(test::ExecuteAll(connection_.GetConnectionHandle(), {"DELETE FROM orders WHERE Id = 3"}), "");
  const std::vector<std::string> before = Rows();
  const test::CommandResult restored = test::RunCli({"restore", backup});
  EXPECT_EQ(restored.exitCode, 1);
  EXPECT_EQ(restored.err, "tavrin-cli: Not a Valid Backup Connection\n");
  EXPECT_EQ(Rows(), before);
}

TEST_F(RestoreCommandTest, ASourceThatCannotBeReachedIsReportedByItsTable) {
  const std::string backup = folder_ + "/gone.pdb";
  // The export has to come first, while the data source still leads to the real database.
  ASSERT_EQ(test::RunCli({"export", "dsn:TavrinRestoreCli", "--table", "orders", "-o", backup}).exitCode, 0);
  // The data source now points at a folder where no database can be made.
  tavrin::test::AddUserDataSource("TavrinRestoreCli", std::vector<std::string>{"Driver=SQLite3", "Database=/nonexistent/folder/shop.db"});
  const test::CommandResult restored = test::RunCli({"restore", backup});
  EXPECT_EQ(restored.exitCode, 1);
  // The message carries the table's name, not that of the data source.
  EXPECT_EQ(restored.err, "tavrin-cli: Database Connection orders Failed\n");
  // A missing argument gives exit code 2, apart from the 1 of a restore that was tried and failed.
  EXPECT_EQ(test::RunCli({"restore"}).exitCode, 2);
}

}  // namespace
}  // namespace tavrin
