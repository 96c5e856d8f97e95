// tavrin-cli export from a MariaDB server the harness started, read as a
// MySQL data source (names unquoted): the single-precision and decimal
// columns that SQLite cannot deliver, and a login read from stdin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "desktop/handheld/PdbTableFile.h"
#include "tests/handheld/CliSupport.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

// Exercises tavrin-cli end to end against a live server: each test builds its own table with the
// mariadb command-line client, runs the staged program as a child process, and judges exit codes,
// messages and the handheld file produced. This function supplies the socket the client connects
// through, taken from the harness's environment folder. When the set-up command fails, the test is
// skipped instead of failed. Tables are dropped and created again at the start of each test, so an
// earlier run leaves nothing behind that matters.
std::string Socket() {
  const char* env = std::getenv("TAVRIN_TEST_ENV_DIR");
  return env ? std::string(env) + "/servers/mysql.sock" : std::string();
}

// Batch mode separates columns with tabs, -N drops the heading line and --raw turns off escaping,
// so callers can split the output directly. The character set is fixed because the statements
// carry UTF-8 bytes, and --no-defaults, which the client accepts only as its first option, keeps
// personal option files out.
test::CommandResult MariaDb(const std::string& sql) {
  return test::RunProgram({"mariadb", "--no-defaults", "--default-character-set=utf8mb4", "-utavrin", "--socket=" + Socket(), "-B", "-N", "--raw",
                           "tavrin", "-e", sql});
}

TEST(ExportServersTest, EveryColumnKindOfAMariaDbTableComesBack) {
  // Row 1 has ordinary values, row 2 has limits such as 32767 and 23:59:59, and row 3 is NULL in
  // every column but Id. Huge is the BIGINT that the export leaves out, which is why 12 columns
  // give 11 fields.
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
  // TINYINT is signed: the signed 8-bit field (9).
  EXPECT_EQ(codes, (std::vector<int>{4, 5, 9, 10, 3, 11, 2, 1, 8, 7, 6}));
  const auto rows = test::ShowRows(shown.out);
  // The server is asked for the same rows again, so the expected values are not typed in twice.
  // Huge is left out to match the 11 exported fields, Flag + 0 turns the raw bit into a readable
  // digit, and ORDER BY Id lines the rows up with the file's.
  const test::CommandResult source = MariaDb(
      "SELECT Id, Small, Tiny, Flag + 0, Ratio, Amount, Measure, Label, Day, At, Stamp FROM HandheldMixed ORDER BY Id");
  ASSERT_EQ(source.exitCode, 0) << source.err;
  std::istringstream lines(source.out);
  std::string line;
  size_t row = 0;
  while (std::getline(lines, line)) {
    // Row 0 of the listing holds the column names, so server row r is compared with listing row r
    // + 1. The assertion stops the test before it would index past a listing that is too short.
    ASSERT_LT(row + 1, rows.size());
    std::vector<std::string> values;
    std::istringstream fields(line);
    std::string value;
    while (std::getline(fields, value, '\t')) values.push_back(value);
    ASSERT_EQ(values.size(), codes.size());
    for (size_t column = 0; column < codes.size(); ++column) {
      // The batch client prints NULL as a plain word. No label in this table is that word, so the
      // text alone identifies a null.
      const bool isNull = values[column] == "NULL";
      // The comparison depends on the field code, as the two sides may write the same value
      // differently. An empty result means they agree; otherwise the text returned shows up in the
      // failure.
      EXPECT_EQ(test::CompareTransferText(codes[column], isNull ? "" : values[column], isNull, rows[row + 1][column]),
                "")
          << "row " << row << ", column " << rows[0][column];
    }
    ++row;
  }
  // Without this count, an empty answer from the server would skip the loop and let the test pass
  // with nothing compared.
  EXPECT_EQ(row, 3u);
}

TEST(ExportServersTest, APasswordIsReadFromStdinAndNeverStored) {
  const test::CommandResult made = MariaDb(
      "DROP TABLE IF EXISTS HandheldLogin; CREATE TABLE HandheldLogin (Id INT); INSERT INTO HandheldLogin VALUES (5);");
  if (made.exitCode != 0) GTEST_SKIP() << "the MariaDB server is not running: " << made.err;
  const std::string out = ::testing::TempDir() + "/login.pdb";
  const std::vector<std::string> arguments = {"export", "dsn:TavrinMySQL", "--table", "HandheldLogin", "-o", out,
                                              "--user", "tavrin_login", "--password-stdin"};
  // The wrong password goes first, with the same arguments, to show that the login really depends
  // on what is read from standard input. Otherwise the successful run below would prove little.
  const test::CommandResult wrong = test::RunCli(arguments, "not-the-password\n");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.err.rfind("tavrin-cli: Failed to connect to database.", 0), 0u) << wrong.err;

  const test::CommandResult exported = test::RunCli(arguments, "tavrin-secret\n");
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const std::vector<uint8_t> bytes = test::ReadFileBytes(out);
  // The whole file is searched as raw bytes, not only its source block. The - 1 drops the
  // literal's terminating zero; with it, a stored password followed by any other byte would go
  // unnoticed.
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("tavrin-secret"), std::end("tavrin-secret") - 1),
            bytes.end());
  CPdbTableFile file;
  ASSERT_TRUE(file.Open(out));
  // The stored source is the bare data source name, with neither the user nor the password from
  // the command line.
  EXPECT_EQ(file.ReadSourceBlock().information.sourceText, "TavrinMySQL");
  test::ExpectIndependentReaderAgrees(out);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// export --check and verify on a MariaDB table: a faithful copy, then the
// table changed under the file, then a cell the source can no longer
// deliver as the file's field holds it.
TEST(ExportServersTest, CheckAndVerifyAgainstAMariaDbTable) {
  const test::CommandResult made = MariaDb(
      "DROP TABLE IF EXISTS HandheldVerify;"
      "CREATE TABLE HandheldVerify (Id INT, Born DATE, Label VARCHAR(20), Amount DOUBLE, Stamp DATETIME, At TIME);"
      "INSERT INTO HandheldVerify VALUES (1, '2001-02-03', 'one', 1.25, '2024-03-01 09:15:30', '08:30:00'),"
      " (2, '1999-12-31', 'caf\xC3\xA9', -7.5, '2000-01-01 00:00:00', '23:59:59'), (3, NULL, NULL, NULL, NULL, NULL);");
  if (made.exitCode != 0) GTEST_SKIP() << "the MariaDB server is not running: " << made.err;
  const std::string out = ::testing::TempDir() + "/verify.pdb";
  // Read as a MySQL source (names unquoted).
  const test::CommandResult exported = test::RunCli({"export", "dsn:TavrinMySQL", "--table", "HandheldVerify", "-o",
                                                     out, "--edition", "3", "--user", "tavrin", "--check"});
  ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
  // 3 rows of 6 fields make 18 cells, so the five NULLs of row 3 are counted and must compare
  // equal too.
  EXPECT_NE(exported.out.find("checked: 3 rows, 6 fields, 18 of 18 cells equal, 0 differences\n"), std::string::npos)
      << exported.out;
  const test::CommandResult same = test::RunCli({"verify", out, "--user", "tavrin"});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  EXPECT_EQ(same.out, "checked: 3 rows, 6 fields, 18 of 18 cells equal, 0 differences\n");

  // Each statement causes a different kind of difference: a changed value in row 2, an extra row
  // 4, and in row 1 a TIME of 25 hours, which the server accepts but a time of day cannot hold.
  ASSERT_EQ(MariaDb("UPDATE HandheldVerify SET Label = 'changed' WHERE Id = 2;"
                    "INSERT INTO HandheldVerify VALUES (4, NULL, 'new', NULL, NULL, NULL);"
                    "UPDATE HandheldVerify SET At = '25:00:00' WHERE Id = 1;")
                .exitCode,
            0);
  // Differences end with exit code 3, which sets them apart from the code 1 of a refused or failed
  // command.
  const test::CommandResult changed = test::RunCli({"verify", out, "--user", "tavrin"});
  EXPECT_EQ(changed.exitCode, 3) << changed.out << changed.err;
  // The first expected text stops before the end of its line, leaving the reason for the
  // unreadable cell open. The other two include the line break, so nothing may follow them.
  for (const char* line : {"row 1, field At: cell that could not be read",
                           "row 2, field Label: another value (source \"changed\", file \"caf\xC3\xA9\")\n",
                           "row 4: row not in the file (\"rows 4 to 4\")\n"}) {
    EXPECT_NE(changed.out.find(line), std::string::npos) << line << "\n" << changed.out;
  }

  // A query's rows cannot be read again.
  const std::string query = ::testing::TempDir() + "/query.pdb";
  // Exporting with --sql instead of --table gives source kind 0, even for a query this simple.
  ASSERT_EQ(test::RunCli({"export", "dsn:TavrinMySQL", "--sql", "select Id from HandheldVerify", "-o", query, "--user",
                          "tavrin"})
                .exitCode,
            0);
  // No user is passed here, and the expected message is about the query, not about a failed login.
  const test::CommandResult refused = test::RunCli({"verify", query});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("made from a query (source kind 0)"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A job over a MariaDB table whose login needs a password: read from
// standard input, never written into the job.
TEST(ExportServersTest, AJobWithALoginReadsThePasswordFromStdin) {
  // The job signs in as tavrin_login, not as the user that creates the table, so that login needs
  // its own SELECT right on it.
  const test::CommandResult made = MariaDb(
      "DROP TABLE IF EXISTS HandheldJob; CREATE TABLE HandheldJob (Id INT, Label VARCHAR(10));"
      "INSERT INTO HandheldJob VALUES (1, 'a'), (2, 'b'); GRANT SELECT ON tavrin.HandheldJob TO tavrin_login;");
  if (made.exitCode != 0) GTEST_SKIP() << "the MariaDB server is not running: " << made.err;
  const std::string folder = ::testing::TempDir() + "/job";
  std::filesystem::create_directories(folder);
  const std::string job = folder + "/login.job";
  // The output name is relative, and the file is opened below from the job's folder, so it has to
  // be resolved against the place of the job file. The check = yes line does the work of --check
  // on the command line.
  test::WriteFileBytes(job, test::TextBytes("[job]\nsource = dsn:TavrinMySQL\ntable = HandheldJob\nedition = 3\n"
                                            "output = login.pdb\nuser = tavrin_login\ncheck = yes\n"));
  const test::CommandResult wrong = test::RunCli({"run", job, "--password-stdin"}, "wrong\n");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.err.rfind("tavrin-cli: Failed to connect to database.", 0), 0u) << wrong.err;
  const test::CommandResult ran = test::RunCli({"run", job, "--password-stdin"}, "tavrin-secret\n");
  ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("checked: 2 rows, 2 fields, 4 of 4 cells equal, 0 differences\n"), std::string::npos)
      << ran.out;
  CPdbTableFile file;
  ASSERT_TRUE(file.Open(folder + "/login.pdb"));
  EXPECT_EQ(file.GetRowCount(), 2);
}

// Through Debian's "MariaDB Unicode" driver: unsigned columns keep their
// values in unsigned fields, a signed TINYINT keeps -128, and a TIME the
// driver cannot deliver (beyond 24 hours) leaves that cell empty while the
// file is written, the rows with such cells told once on stderr.
TEST(ExportServersTest, UnsignedValuesKeepTheirNumberAndAnUnreadableCellIsLeftEmpty) {
  // The unsigned values sit at the top of their ranges, where a signed field of the same width
  // would turn them negative: 65535 in 16 bits would read as -1. The times in rows 2 and 3 lie
  // outside one day in either direction.
  const test::CommandResult made = MariaDb(
      "DROP TABLE IF EXISTS HandheldFidelity;"
      "CREATE TABLE HandheldFidelity (Id INT, Wide SMALLINT UNSIGNED, Whole INT UNSIGNED, Low TINYINT,"
      " Byte TINYINT UNSIGNED, Span TIME);"
      "INSERT INTO HandheldFidelity VALUES (1, 65535, 4294967295, -128, 255, '08:30:00'),"
      " (2, 0, 0, 127, 0, '100:00:00'), (3, 1, 1, 0, 1, '-838:59:59'), (4, 2, 2, 1, 2, '23:59:00');");
  if (made.exitCode != 0) GTEST_SKIP() << "the MariaDB server is not running: " << made.err;
  const std::string out = ::testing::TempDir() + "/fidelity.pdb";
  // The ORDER BY fixes the row numbers that the messages and the checks below rely on.
  const test::CommandResult exported = test::RunCli({"export", "dsn:TavrinMariaDB", "--sql",
                                                     "SELECT * FROM HandheldFidelity ORDER BY Id", "--name", "fidelity",
                                                     "-o", out, "--edition", "3", "--user", "tavrin"});
  // Unreadable cells do not fail an export: the exit code stays 0 and the loss is told on stderr
  // only.
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_NE(exported.err.find("Rows 2, 3 have values that could not be read from the source; they were written with "
                              "those values left empty.\n\nRow 2, field Span: [22007]"),
            std::string::npos)
      << exported.err;
  EXPECT_EQ(exported.err.find("Row 1 "), std::string::npos) << exported.err;
  test::ExpectIndependentReaderAgrees(out);

  const test::CommandResult shown = test::RunCli({"show", "--transfer", out});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // The unsigned columns get codes of their own: 13 for SMALLINT, 12 for INT and 14 for TINYINT,
  // while the signed TINYINT keeps 9.
  EXPECT_EQ(test::ShowFieldCodes(shown.out), (std::vector<int>{4, 13, 12, 9, 14, 7}));
  const auto rows = test::ShowRows(shown.out);
  // One row of column names and four data rows: a row with an unreadable cell is kept, not
  // dropped.
  ASSERT_EQ(rows.size(), 5u);
  // The empty time is 0:0.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "65535", "4294967295", "-128", "255", "8:30"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "0", "0", "127", "0", "0:0"}));
  EXPECT_EQ(rows[3][5], "0:0");
  // Row 4 follows two rows with unreadable times and must still arrive whole, so a failed cell may
  // not disturb the reading of later rows.
  EXPECT_EQ(rows[4], (std::vector<std::string>{"4", "2", "2", "1", "2", "23:59"}));
}

}  // namespace
}  // namespace tavrin
