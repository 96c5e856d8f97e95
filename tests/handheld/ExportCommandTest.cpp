// tavrin-cli export and show through the real SQLite ODBC driver: the
// built-in sample round trip, the editions, the query options and the
// failures the program would report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "container/ByteOrder.h"
#include "desktop/app/core/Edition.h"
#include "desktop/app/core/ResourceStrings.h"
#include "desktop/handheld/PdbTableFile.h"
#include "tests/handheld/CliSupport.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

using test::RunCli;

// A program message as tavrin-cli reports it.
std::string Res(uint16_t id) { return "tavrin-cli: " + LoadResourceString(test::StageDir(), id, true) + "\n"; }

// Shares one data source for the sample among the tests, while each test works in a folder
// requested under its own name. Tests that need other data add a source of their own to the same
// ODBC configuration.
class ExportCommandTest : public ::testing::Test {
 protected:
  // Runs once for the suite because AddUserDataSource appends: doing it in SetUp would add the
  // same section again for each test. Without the sample it returns quietly, and SetUp then skips
  // the tests.
  static void SetUpTestSuite() {
    const std::string sample = test::StageDir() + "/sample/Sample.db";
    if (!std::filesystem::exists(sample)) return;
    test::AddUserDataSource("HandheldSample", "Driver=SQLite3\nDatabase=" + sample + "\n");
  }
  void SetUp() override {
    if (!std::filesystem::exists(test::StageDir() + "/sample/Sample.db") ||
        !std::filesystem::exists(test::StageDir() + "/tavrin-cli"))
      GTEST_SKIP() << "the staged tavrin-cli and sample database are not built";
    folder_ = test::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string Out(const std::string& name) const { return folder_ + "/" + name; }

  // The sample's rows as the sqlite3 client prints them: CSV, NULL as a
  // marker of its own.
  std::vector<std::vector<std::string>> SourceRows(const std::string& columns) {
    // Ordered by rowid because the caller compares by position with the exported rows. The marker
    // is needed since CSV output would otherwise print NULL and an empty text alike.
    const test::CommandResult rows = test::RunProgram(
        {"sqlite3", "-csv", "-nullvalue", "<NULL>", test::StageDir() + "/sample/Sample.db",
         "SELECT " + columns + " FROM Products ORDER BY rowid"});
    EXPECT_EQ(rows.exitCode, 0) << rows.err;
    return test::ParseCsv(rows.out);
  }

  std::string folder_;
};

// The order must be that of the exported fields, as values, codes and header are matched by index.
// Price, Weight and Rating are columns 6 to 8, which the comparison below relies on.
const char* kSampleColumns = "Id, Code, Shelf, InStock, Name, Notes, Price, Weight, Rating, Added, OpensAt, Updated";

// For each edition the sample is exported, read back with "show --transfer" and compared cell by
// cell with what sqlite3 reads from the same database. The field codes that "show" reports choose
// the rule for each cell.
TEST_F(ExportCommandTest, TheSampleComesBackValueForValueThroughShowTransfer) {
  for (const char* edition : {"2", "3", "4"}) {
    const std::string out = Out(std::string("products") + edition + ".pdb");
    const test::CommandResult exported =
        RunCli({"export", "dsn:HandheldSample", "--table", "Products", "-o", out, "--edition", edition});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The BIGINT barcode is left out, which makes the plain select-all kind 1.
    EXPECT_EQ(exported.out, "wrote " + out + ": 5 records, 12 fields, source kind 1\n");
    EXPECT_EQ(exported.err, "");
    test::ExpectIndependentReaderAgrees(out);

    const test::CommandResult shown = RunCli({"show", "--transfer", out});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("source: HandheldSample\ntable: Products\nkind: 1\n"), std::string::npos) << shown.out;
    const std::vector<int> codes = test::ShowFieldCodes(shown.out);
    // Floating-point columns are carried as the driver's text in edition 2.
    const std::vector<int> expectedCodes = edition == std::string("2")
                                               ? std::vector<int>{4, 5, 14, 10, 1, 1, 1, 1, 1, 8, 7, 6}
                                               : std::vector<int>{4, 5, 14, 10, 1, 1, 2, 2, 2, 8, 7, 6};
    EXPECT_EQ(codes, expectedCodes);
    const auto rows = test::ShowRows(shown.out);
    const auto source = SourceRows(kSampleColumns);
    // One row more than the source, for the header. This and the width check below are assertions
    // because the loops index by these sizes.
    ASSERT_EQ(rows.size(), source.size() + 1) << shown.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Id", "Code", "Shelf", "InStock", "Name", "Notes", "Price", "Weight",
                                                 "Rating", "Added", "OpensAt", "Updated"}));
    for (size_t row = 0; row < source.size(); ++row) {
      ASSERT_EQ(rows[row + 1].size(), codes.size());
      for (size_t column = 0; column < codes.size(); ++column) {
        const std::string& value = source[row][column];
        const bool isNull = value == "<NULL>";
        // In edition 2 a number carried as text is compared as a number.
        const int code = codes[column] == 1 && expectedCodes[column] == 1 && column >= 6 && column <= 8 ? 2
                                                                                                     : codes[column];
        // The marker is replaced by an empty text plus the flag, so it is never parsed as a value.
        // Name and Notes also have code 1 but lie outside columns 6 to 8 and are compared as plain
        // text, where "4.50" and "4.5" would differ.
        EXPECT_EQ(test::CompareTransferText(code, isNull ? "" : value, isNull, rows[row + 1][column]), "")
            << "edition " << edition << ", row " << row << ", column " << rows[0][column];
      }
    }
  }
}

// Exports without --edition and looks at the form of the field table, which shows whether the
// edition read from the stage folder was the one used.
TEST_F(ExportCommandTest, TheDefaultEditionIsTheStagedEditionLibrarys) {
  const std::string out = Out("default.pdb");
  const test::CommandResult exported = RunCli({"export", "dsn:HandheldSample", "--table", "Products", "-o", out});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const std::vector<uint8_t> file = test::ReadFileBytes(out);
  // Bytes 52 to 55 of a PDB header are the big-endian file offset of the application info block,
  // which is where the field table starts.
  const uint32_t fieldTable = GetUInt32BE(file.data() + 52);
  const bool textForm = ReadEdition(test::StageDir()) <= 1;
  // Stops before the code of the last column, so only the names and codes up to "Updated:" are
  // compared.
  const std::string text = "Id:4:Code:5:Shelf:14:InStock:10:Name:1:Notes:1:Price:2:Weight:2:Rating:2:Added:8:OpensAt:7:Updated:";
  const std::string start(file.begin() + fieldTable, file.begin() + fieldTable + static_cast<long>(text.size()));
  // Works in both directions: editions 0 and 1 must start with this text, and a higher edition
  // must not.
  EXPECT_EQ(start == text, textForm);
  test::ExpectIndependentReaderAgrees(out);
}

TEST_F(ExportCommandTest, EditionsZeroAndOneWriteTheTextFormThatOurReaderRefuses) {
  const std::string out = Out("palm.pdb");
  const test::CommandResult exported =
      RunCli({"export", "dsn:HandheldSample", "--table", "Products", "-o", out, "--edition", "1"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const std::vector<uint8_t> file = test::ReadFileBytes(out);
  const std::string text =
      "Id:4:Code:5:Shelf:14:InStock:10:Name:1:Notes:1:Price:2:Weight:2:Rating:2:Added:8:OpensAt:7:Updated:15";
  // The 78-byte PDB header is followed by 8 bytes for each of the 5 records, 40 in all, so the
  // text begins at 118. The strict comparison guarantees that the byte after the text exists for
  // the check below.
  ASSERT_GT(file.size(), 78u + 40u + text.size());
  // Takes one byte more than the text, to prove that a zero byte ends it.
  EXPECT_EQ(std::string(file.begin() + 118, file.begin() + 118 + static_cast<long>(text.size()) + 1),
            text + std::string(1, '\0'));
  test::ExpectIndependentReaderAgrees(out);
  const test::CommandResult shown = RunCli({"show", out});
  // Refusing the field table is not a failure of "show": it still exits 0, lists no fields and
  // gives the reason on standard error.
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.out.find("fields: 0\n"), std::string::npos);
  EXPECT_NE(shown.err.find("no field table"), std::string::npos);
}

TEST_F(ExportCommandTest, QueryOptionsAndTheKindsTheyGive) {
  // The kind follows from the shape of the query: a select-all with a Where gives 3, one with an
  // order by gives 2, and a column list without --table gives 0 and an empty table name. Lower
  // case and leading blanks do not stop a select-all from being recognised.
  struct Case {
    std::vector<std::string> options;
    std::string line;  // after "wrote FILE: "
    std::string table; // the table name in the source block
  } cases[] = {
      {{"--sql", "Select * from \"Products\" Where Id > 2", "--table", "Products"}, "3 records, 12 fields, source kind 3",
       "Products"},
      {{"--sql", "select Id, Name from Products", "--name", "Short"}, "5 records, 2 fields, source kind 0", ""},
      {{"--sql", "  select * from Products order by Id desc", "--table", "Products"},
       "5 records, 12 fields, source kind 2", "Products"},
  };
  for (const Case& c : cases) {
    // All cases write the same file, so from the second on the export also has to replace an
    // existing one.
    const std::string out = Out("query.pdb");
    std::vector<std::string> arguments = {"export", "dsn:HandheldSample", "-o", out, "--edition", "3"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const test::CommandResult exported = RunCli(arguments);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, "wrote " + out + ": " + c.line + "\n");
    CPdbTableFile file;
    ASSERT_TRUE(file.Open(out));
    EXPECT_EQ(file.ReadSourceBlock().information.tableName, c.table);
    test::ExpectIndependentReaderAgrees(out);
  }
}

TEST_F(ExportCommandTest, FailuresReportWhatTheProgramWouldAndLeaveTheTargetAlone) {
  const std::string out = Out("kept.pdb");
  // The target exists beforehand, so the loop can show that a failed export neither removes nor
  // changes it.
  test::WriteFileBytes(out, test::TextBytes("previous"));
  struct Case {
    std::vector<std::string> arguments;
    std::string err;  // exact report, or empty for "some report"
  } cases[] = {
      {{"export", "dsn:HandheldSample", "--sql", "select Id from Products", "-o", "-"}, Res(1009)},
      {{"export", "dsn:HandheldSample", "--sql", "delete from Products", "--table", "Products", "-o", out}, Res(1006)},
      {{"export", "dsn:HandheldSample", "--sql", "", "--table", "Products", "-o", out}, Res(1007)},
      {{"export", folder_ + "/notes.doc", "--table", "notes", "-o", out}, Res(1004)},
      {{"export", "dsn:HandheldSample", "--table", "NoSuchTable", "-o", out}, ""},
      {{"export", "dsn:NoSuchSource", "--table", "Products", "-o", out}, ""},
  };
  for (const Case& c : cases) {
    const test::CommandResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 1) << c.arguments[1] << " " << c.arguments[3];
    EXPECT_EQ(result.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
      // The prefix and the line break alone take 13 characters. Without this check a message
      // missing from the string table could match an equally empty report and pass.
      EXPECT_GT(c.err.size(), 14u) << "the string table has no text for this report";
    } else {
      EXPECT_GT(result.err.size(), 10u) << c.arguments[3];
    }
    EXPECT_EQ(test::ReadFileBytes(out), test::TextBytes("previous"));
  }
  // This report is checked by its beginning only, so whatever detail follows the message may vary.
  const test::CommandResult noSource = RunCli({"export", "dsn:NoSuchSource", "--table", "Products", "-o", out});
  EXPECT_EQ(noSource.err.rfind("tavrin-cli: Failed to connect to database.", 0), 0u) << noSource.err;
  // Only kept.pdb may be in the folder: a partly written or temporary file left by one of the
  // failures would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
  // Usage errors.
  EXPECT_EQ(RunCli({"export", "dsn:HandheldSample", "-o", out}).exitCode, 2);
  // Exit code 2 stands for arguments that are refused, such as a missing -o or an edition of 5, in
  // contrast to 1 for the failures above.
  EXPECT_EQ(RunCli({"export", "dsn:HandheldSample", "--table", "Products"}).exitCode, 2);
  EXPECT_EQ(RunCli({"export", "dsn:HandheldSample", "--table", "Products", "-o", out, "--edition", "5"}).exitCode, 2);
}

// Goes past two limits of the PDB header in one export: the record count is a 16-bit number, at
// most 65535, and the name field has 32 bytes including its ending zero. The table therefore has
// 65600 rows and a name of 40 letters.
TEST_F(ExportCommandTest, LongTableNamesAndMoreThan65535Rows) {
  const std::string database = folder_ + "/big.db";
  const std::string longName(40, 'L');
  const test::CommandResult made = test::RunProgram(
      {"sqlite3", database,
       "CREATE TABLE " + longName + " (Id INTEGER, Label VARCHAR(10));"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65600) "
       "INSERT INTO " + longName + " SELECT i, 'row ' || i FROM n;"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  test::AddUserDataSource("HandheldBig", "Driver=SQLite3\nDatabase=" + database + "\n");
  const std::string out = Out("big.pdb");
  const test::CommandResult exported =
      RunCli({"export", "dsn:HandheldBig", "--table", longName, "-o", out, "--edition", "3"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Too many rows are not a failure: the first 65535 are written, the exit code is 0 and message
  // 1015 on standard error tells of the cut.
  EXPECT_EQ(exported.out, "wrote " + out + ": 65535 records, 2 fields, source kind 4\n");
  EXPECT_NE(exported.err.find(Res(1015)), std::string::npos) << exported.err;
  EXPECT_EQ(exported.err.find("exported"), std::string::npos) << "progress only on a terminal";
  CPdbTableFile file;
  ASSERT_TRUE(file.Open(out));
  // 31 characters are what fits in front of the ending zero. The table name in the source block is
  // cut to the same length.
  EXPECT_EQ(file.GetDatabaseName(), longName.substr(0, 31));
  EXPECT_EQ(file.ReadSourceBlock().information.tableName, longName.substr(0, 31));
  // Rows are selected from 0 while the labels count from 1, so the last row, 65534, carries "row
  // 65535". This shows that the rows dropped were those at the end.
  ASSERT_TRUE(file.SelectRow(65534));
  EXPECT_EQ(file.GetValueText(0, 1), "row 65535");
  test::ExpectIndependentReaderAgrees(out);
}

TEST_F(ExportCommandTest, FolderSourcesThroughOurDesktopFileDriver) {
  const char* fixtures = std::getenv("TAVRIN_FIXTURES");
  // Without the variable the paths are empty, exists is false for them and the test is skipped.
  const std::string dbf = fixtures ? std::string(fixtures) + "/dbf/dbfread/people.dbf" : "";
  const std::string csv = fixtures ? std::string(fixtures) + "/csv/csv-spectrum/comma_in_quotes.csv" : "";
  if (!std::filesystem::exists(dbf) || !std::filesystem::exists(csv)) GTEST_SKIP() << "fixtures not found";

  // A .dbf file is opened by its folder and makes a plain select-all kind 7.
  const std::string out = Out("people.pdb");
  const test::CommandResult exported = RunCli({"export", dbf, "--table", "people", "-o", out, "--edition", "3"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(exported.out, "wrote " + out + ": 2 records, 2 fields, source kind 7\n");
  test::ExpectIndependentReaderAgrees(out);
  CPdbTableFile file;
  ASSERT_TRUE(file.Open(out));
  const SourceInformation source = file.ReadSourceBlock().information;
  // The folder is stored as an absolute, normalised path.
  const std::string folder = std::filesystem::absolute(dbf).lexically_normal().parent_path().string();
  // The source text is a whole connection string whose DBQ is the folder; the file itself appears
  // only as the table name, without its extension.
  EXPECT_EQ(source.sourceText, "DSN=TAVRINDSN;DBQ=" + folder + ";UID=;PWD=");
  EXPECT_EQ(source.tableName, "people");
  // The values against an independent dBase reader.
  const test::CommandResult reference = test::RunProgram(
      {"/usr/bin/python3", "-c",
       "import sys, dbfread\n"
       "for r in dbfread.DBF(sys.argv[1]): print(r['NAME'] + '\\t' + r['BIRTHDATE'].isoformat())",
       dbf});
  // An assertion, not a skip: where Python or its dbfread module is absent, the test fails here.
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  const test::CommandResult shown = RunCli({"show", "--transfer", out});
  const auto rows = test::ShowRows(shown.out);
  std::istringstream lines(reference.out);
  std::string line;
  // Starts at 1 because row 0 holds the column names.
  size_t row = 1;
  while (std::getline(lines, line)) {
    ASSERT_LT(row, rows.size());
    const size_t tab = line.find('\t');
    EXPECT_EQ(rows[row][0], line.substr(0, tab));
    // Code 8 is a date, so an ISO text such as "2000-01-02" is expected back as "01/02/00".
    EXPECT_EQ(test::CompareTransferText(8, line.substr(tab + 1), false, rows[row][1]), "");
    ++row;
  }
  // The loop ends with the reference's lines, so only this check notices rows that were exported
  // in excess.
  EXPECT_EQ(row, rows.size());

  // A .csv file through the text driver: an ordinary plain select-all.
  const std::string csvOut = Out("csv.pdb");
  const test::CommandResult fromCsv =
      RunCli({"export", csv, "--table", "comma_in_quotes.csv", "-o", csvOut, "--name", "Quotes", "--edition", "3"});
  // For the text driver the table is the file name with its extension, unlike the .dbf above.
  ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.err;
  EXPECT_EQ(fromCsv.out, "wrote " + csvOut + ": 1 records, 5 fields, source kind 4\n");
  test::ExpectIndependentReaderAgrees(csvOut);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// export --check: each class of difference between the source and the file
// it wrote, found by reading the file back, and a faithful copy exits 0.
TEST_F(ExportCommandTest, CheckReportsEachDifferenceWithItsReason) {
  // Rows 2 to 5 each hold one value that cannot be carried over unchanged: a character outside the
  // code page, dates too early and too late, and a text of 40000 characters. Row 1 and the NULLs
  // must come through without a report.
  const std::string database = folder_ + "/check.db";
  const test::CommandResult made = test::RunProgram(
      {"sqlite3", database,
       "CREATE TABLE Prices (Id INTEGER, Label VARCHAR(40), Born DATE, Body TEXT, Price DOUBLE, At TIME);"
       "INSERT INTO Prices VALUES (1, 'plain', '2000-01-02', 'short', 1.5, '08:30:00');"
       "INSERT INTO Prices VALUES (2, 'caf\xC3\xA9 \xE2\x98\x83', '1999-12-31', 'x', 2.5, '09:00:00');"
       "INSERT INTO Prices VALUES (3, 'three', '1900-01-01', 'y', 3.5, '10:00:00');"
       "INSERT INTO Prices VALUES (4, 'four', '2031-12-31', printf('%.*c', 40000, 'z'), NULL, NULL);"
       "INSERT INTO Prices VALUES (5, NULL, '9999-12-31', NULL, -0.25, '23:59:00');"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  test::AddUserDataSource("HandheldCheck", "Driver=SQLite3\nDatabase=" + database + "\n");
  const std::string out = Out("check.pdb");
  const test::CommandResult checked =
      RunCli({"export", "dsn:HandheldCheck", "--table", "Prices", "-o", out, "--edition", "3", "--check"});
  // Differences give exit code 3, which sets them apart from a failed export (1) and from refused
  // arguments (2).
  EXPECT_EQ(checked.exitCode, 3) << checked.out << checked.err;
  // The lines for dates stop after the source value, so what the file holds in their place is left
  // open. In row 2 the accented letter survives and only the snowman turns into "?".
  const std::string expected[] = {
      "row 2, field Label: not representable in the handheld code page (source \"caf\xC3\xA9 \xE2\x98\x83\", file "
      "\"caf\xC3\xA9 ?\")\n",
      "row 3, field Born: date out of range (source \"1900-01-01\"",
      "row 4, field Body: text cut (source \"40000 characters\", file \"32765 characters\")\n",
      "row 5, field Born: date out of range (source \"9999-12-31\"",
  };
  for (const std::string& line : expected) EXPECT_NE(checked.out.find(line), std::string::npos) << line << checked.out;
  // 5 rows of 6 fields make 30 cells; less the 4 differences, 26 are equal.
  EXPECT_NE(checked.out.find("checked: 5 rows, 6 fields, 26 of 30 cells equal, 4 differences\n"), std::string::npos)
      << checked.out;
  // Nothing else differs: dates in range (2031 included), NULLs as the
  // fields' empty values, times to the minute.
  EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'), 6) << checked.out;

  // A faithful copy: the rows without those values.
  const std::string faithful = Out("faithful.pdb");
  const test::CommandResult clean =
      RunCli({"export", "dsn:HandheldCheck", "--sql", "Select Id, Label, Price, At from Prices where Id = 1 or Id = 5",
              "-o", faithful, "--check"});
  // Rows 1 and 5 with 4 columns make 8 cells. The date of row 5 is out of range, but Born is not
  // selected; its NULL label is, and it counts as equal.
  EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
  EXPECT_NE(clean.out.find("checked: 2 rows, 4 fields, 8 of 8 cells equal, 0 differences\n"), std::string::npos)
      << clean.out;
  // With the database on standard output the check goes to standard error.
  const test::CommandResult piped =
      RunCli({"export", "dsn:HandheldCheck", "--table", "Prices", "-o", "-", "-n", "P", "--check"});
  EXPECT_EQ(piped.exitCode, 3);
  EXPECT_NE(piped.err.find("text cut"), std::string::npos) << piped.err;
  // A PDB header has its type at byte 60 and its creator at byte 64, 4 bytes each. Finding them at
  // that place shows that no report text was printed ahead of the database.
  EXPECT_EQ(piped.out.substr(60, 8), "DATATVRN");
}

}  // namespace
}  // namespace tavrin
