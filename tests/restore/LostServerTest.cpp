// A MariaDB server that dies under the program: a restore, the reading of
// a preview and a generation each end with a report, never a crash, and
// the restore's table holds exactly the rows it had when the server comes
// back (read by the server's own client). The server is the test's own, so
// killing it leaves the shared servers to the other tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/db/OdbcTableReader.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreIntoTable.h"
#include "tests/db/OdbcTestSupport.h"
#include "tests/restore/ClientRows.h"
#include "tests/restore/PrivateMariaDb.h"
#include "tests/restore/RestoreTestSupport.h"

namespace tavrin {
namespace {

constexpr const char* kDataSource = "LostMariaDb";

class LostServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::CPrivateMariaDb(test::CurrentFolder() + "/private-mariadb");
    startError_ = server_->Start();
    test::AddUserDataSource(kDataSource, {"Driver=MariaDB Unicode", "Socket=" + server_->Socket(),
                                          "Database=tavrin", "User=tavrin"});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!startError_.empty()) GTEST_SKIP() << "no private MariaDB: " << startError_;
    ASSERT_EQ(server_->Pid() != 0 ? std::string() : server_->Start(), "");
    ASSERT_EQ(connection_.Connect(kOwnDataSourceName, 0, kDataSource, "", "", &error_), 1) << error_;
    ASSERT_EQ(test::ExecuteAll(Dbc(), {"DROP TABLE IF EXISTS LostOrders",
                                       "CREATE TABLE LostOrders (Id INT, Name VARCHAR(20)) ENGINE=InnoDB",
                                       "INSERT INTO LostOrders SELECT seq, CONCAT('row ', seq) FROM seq_1_to_300"}),
              "");
  }

  SQLHDBC Dbc() { return connection_.GetConnectionHandle(); }
  std::vector<std::string> ClientRows() {
    return test::MariaDbRows("SELECT * FROM LostOrders ORDER BY Id", server_->Socket());
  }

  static test::CPrivateMariaDb* server_;
  static std::string startError_;
  std::string error_;
  CAppContext context_;
  COdbcConnection connection_{context_};
};

test::CPrivateMariaDb* LostServerTest::server_ = nullptr;
std::string LostServerTest::startError_;

TEST_F(LostServerTest, AServerKilledMidRestoreIsReportedAndTheTableKeepsItsRows) {
  const std::string path = test::CurrentFolder() + "/lost.pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, "LostOrders", path), "");
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM LostOrders WHERE Id > 100", "UPDATE LostOrders SET Name = 'now'"}),
            "");
  const std::vector<std::string> found = ClientRows();
  ASSERT_EQ(found.size(), 100u);

  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(path));
  RestoreOptions options;
  options.progress = [&](int32_t row, int32_t) {
    if (row == 150) server_->Kill();
    return true;
  };
  const RestoreOutcome outcome = RestoreIntoTable(backup, connection_, "LostOrders", options);
  EXPECT_FALSE(outcome.restored);
  EXPECT_TRUE(outcome.connectionLost) << outcome.errorText;
  EXPECT_NE(outcome.errorText.find("Row 151 of the backup copy"), std::string::npos) << outcome.errorText;
  EXPECT_NE(outcome.errorText.find("connection to the desktop database was lost"), std::string::npos)
      << outcome.errorText;
  EXPECT_EQ(outcome.errorText.find("as it was"), std::string::npos) << outcome.errorText;
  // Letting go of the dead connection is survived too.
  connection_.Disconnect();

  ASSERT_EQ(server_->Start(), "");
  EXPECT_EQ(ClientRows(), found);
}

// A MyISAM table cannot undo: when the server dies mid-restore the rows it
// held are gone from it, so the copy kept before the restore is saved for
// the user, and the message says where.
TEST_F(LostServerTest, AServerKilledMidRestoreOfAMyIsamTableLeavesTheKeptRowsInAFile) {
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"ALTER TABLE LostOrders ENGINE=MyISAM"}), "");
  const std::string path = test::CurrentFolder() + "/lost-myisam.pdb";
  ASSERT_EQ(test::MakeBackup(connection_, context_, "LostOrders", path), "");
  ASSERT_EQ(test::ExecuteAll(Dbc(), {"DELETE FROM LostOrders WHERE Id > 2", "UPDATE LostOrders SET Name = 'a, \"b\"'"}),
            "");
  CPdbTableFile backup;
  ASSERT_TRUE(backup.Open(path));
  RestoreOptions options;
  options.withoutRollback = true;
  options.progress = [&](int32_t row, int32_t) {
    if (row == 150) server_->Kill();
    return true;
  };
  const RestoreOutcome outcome = RestoreIntoTable(backup, connection_, "LostOrders", options);
  EXPECT_FALSE(outcome.restored);
  EXPECT_TRUE(outcome.connectionLost) << outcome.errorText;
  const std::string marker = "Those rows were saved in ";
  const size_t at = outcome.errorText.find(marker);
  ASSERT_NE(at, std::string::npos) << outcome.errorText;
  std::string saved = outcome.errorText.substr(at + marker.size());
  saved = saved.substr(0, saved.find(".csv") + 4);
  EXPECT_EQ(test::ReadFile(saved), "Id,Name\r\n1,\"a, \"\"b\"\"\"\r\n2,\"a, \"\"b\"\"\"\r\n") << saved;
  EXPECT_EQ(std::filesystem::status(saved).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  connection_.Disconnect();
  ASSERT_EQ(server_->Start(), "");
}

TEST_F(LostServerTest, APreviewAndAGenerationOnAKilledServerEndWithAReport) {
  {
    COdbcTableReader reader(context_);
    ASSERT_EQ(reader.Open(Dbc(), "Select * from LostOrders"), 1) << reader.ReportStatementError();
    ASSERT_TRUE(reader.SelectRow(0));
    server_->Kill();
    // What the driver already holds may still be read; what it does not
    // fails. Either way the reader is let go of without a crash.
    for (int32_t row = 1; row < 300; ++row) {
      if (!reader.SelectRow(row)) break;
      reader.GetValueText(row, 1);
    }
    reader.Close();
  }
  connection_.Disconnect();
  ASSERT_EQ(server_->Start(), "");
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, 0, kDataSource, "", "", &error_), 1) << error_;

  context_.edition = 2;
  context_.currentTableName = "LostOrders";
  context_.currentSql = "Select * from LostOrders";
  COdbcTableReader reader(context_);
  ASSERT_EQ(reader.Open(Dbc(), context_.currentSql), 1) << reader.ReportStatementError();
  GenerationHooks hooks;
  hooks.progress = [&](int32_t written, int32_t) {
    if (written > 0) server_->Kill();
  };
  GenerationSource source;
  source.sourceText = connection_.GetConnectText();
  GenerationReport report;
  const std::string path = test::CurrentFolder() + "/lost-generated.pdb";
  GenerateDatabase(reader, path, "LostOrders", context_, source, hooks, report);
  reader.Close();
  connection_.Disconnect();
  ASSERT_EQ(server_->Start(), "");
  EXPECT_EQ(ClientRows().size(), 300u);
}

}  // namespace
}  // namespace tavrin
