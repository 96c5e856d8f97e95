// tavrin-cli export from a MariaDB server the harness started, read as a
// MySQL data source (names unquoted): the single-precision and decimal
// columns that SQLite cannot deliver, and a login read from stdin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "desktop/handheld/PdbTableFile.h"
#include "tests/handheld/CliSupport.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

std::string Socket() {
  const char* env = std::getenv("TAVRIN_TEST_ENV_DIR");
  return env ? std::string(env) + "/servers/mysql.sock" : std::string();
}

test::CommandResult MariaDb(const std::string& sql) {
  return test::RunProgram({"mariadb", "--no-defaults", "--default-character-set=utf8mb4", "-utavrin", "--socket=" + Socket(), "-B", "-N", "--raw",
                           "tavrin", "-e", sql});
}

TEST(ExportServersTest, EveryColumnKindOfAMariaDbTableComesBack) {
  const test::CommandResult made = MariaDb(
      "DROP TABLE IF EXISTS HandheldMixed;"
      "CREATE TABLE HandheldMixed (Id INT, Small SMALLINT, Tiny TINYINT, Flag BIT(1), Ratio FLOAT,"
      " Amount DECIMAL(10,2), Measure DOUBLE, Label VARCHAR(30), Day DATE, At TIME, Stamp DATETIME, Huge BIGINT);"
      "INSERT INTO HandheldMixed VALUES"
      " (1, -300, 7, b'1', 0.5, 12.50, 1234.5, 'caf\xC3\xA9', '2024-02-29', '08:30:00', '2024-03-01 09:15:30', 1),"
      " (2, 32767, 127, b'0', -1.25, -0.01, 123456789.25, 'two words', '1999-12-31', '23:59:59',"
      "  '2000-01-01 00:00:00', 2),"
      " (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
  if (made.exitCode != 0) GTEST_SKIP() << "the MariaDB server is not running: " << made.err;

  const std::string out = ::testing::TempDir() + "/mixed.pdb";
  const test::CommandResult exported = test::RunCli({"export", "dsn:TavrinMySQL", "--table", "HandheldMixed", "-o",
                                                     out, "--edition", "3", "--user", "tavrin"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // A MySQL source: the name goes in unquoted and the query still counts as
  // a plain select-all; the BIGINT column makes it kind 1.
  EXPECT_EQ(exported.out, "wrote " + out + ": 3 records, 11 fields, source kind 1\n");
  test::ExpectIndependentReaderAgrees(out);

  const test::CommandResult shown = test::RunCli({"show", "--transfer", out});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  const std::vector<int> codes = test::ShowFieldCodes(shown.out);
  EXPECT_EQ(codes, (std::vector<int>{4, 5, 14, 10, 3, 11, 2, 1, 8, 7, 6}));
  const auto rows = test::ShowRows(shown.out);
  const test::CommandResult source = MariaDb(
      "SELECT Id, Small, Tiny, Flag + 0, Ratio, Amount, Measure, Label, Day, At, Stamp FROM HandheldMixed ORDER BY Id");
  ASSERT_EQ(source.exitCode, 0) << source.err;
  std::istringstream lines(source.out);
  std::string line;
  size_t row = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(row + 1, rows.size());
    std::vector<std::string> values;
    std::istringstream fields(line);
    std::string value;
    while (std::getline(fields, value, '\t')) values.push_back(value);
    ASSERT_EQ(values.size(), codes.size());
    for (size_t column = 0; column < codes.size(); ++column) {
      const bool isNull = values[column] == "NULL";
      EXPECT_EQ(test::CompareTransferText(codes[column], isNull ? "" : values[column], isNull, rows[row + 1][column]),
                "")
          << "row " << row << ", column " << rows[0][column];
    }
    ++row;
  }
  EXPECT_EQ(row, 3u);
}

TEST(ExportServersTest, APasswordIsReadFromStdinAndNeverStored) {
  const test::CommandResult made = MariaDb(
      "DROP TABLE IF EXISTS HandheldLogin; CREATE TABLE HandheldLogin (Id INT); INSERT INTO HandheldLogin VALUES (5);");
  if (made.exitCode != 0) GTEST_SKIP() << "the MariaDB server is not running: " << made.err;
  const std::string out = ::testing::TempDir() + "/login.pdb";
  const std::vector<std::string> arguments = {"export", "dsn:TavrinMySQL", "--table", "HandheldLogin", "-o", out,
                                              "--user", "tavrin_login", "--password-stdin"};
  const test::CommandResult wrong = test::RunCli(arguments, "not-the-password\n");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.err.rfind("tavrin-cli: Failed to connect to database.", 0), 0u) << wrong.err;

  const test::CommandResult exported = test::RunCli(arguments, "tavrin-secret\n");
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const std::vector<uint8_t> bytes = test::ReadFileBytes(out);
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("tavrin-secret"), std::end("tavrin-secret") - 1),
            bytes.end());
  CPdbTableFile file;
  ASSERT_TRUE(file.Open(out));
  EXPECT_EQ(file.ReadSourceBlock().information.sourceText, "TavrinMySQL");
  test::ExpectIndependentReaderAgrees(out);
}

}  // namespace
}  // namespace tavrin
