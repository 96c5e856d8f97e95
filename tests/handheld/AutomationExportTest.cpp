// tavrin-cli export --automation: a workbook sheet read through the real
// office becomes a table database whose rows are the texts the office
// displays and whose source block names the workbook, the sheet and kind 4;
// and the failures a batch run must report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/handheld/PdbTableFile.h"
#include "tests/handheld/CliSupport.h"
#include "tests/handheld/TestSupport.h"
#include "tests/workbook/OfficeTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::CEnvGuard;
using test::RunCli;

bool PluginStaged() { return fs::exists(test::StageDir() + "/libtavrin_office_uno.so"); }
bool OfficeInstalled() { return fs::exists(TAVRIN_OFFICE_PROGRAM); }

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class AutomationExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(test::StageDir() + "/tavrin-cli")) GTEST_SKIP() << "the staged tavrin-cli is not built";
    folder_ = test::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Skips the test unless the staged plugin and the office are there; the
  // typed workbook (sheets "Prices" and "Offset") made by the office.
  void NeedWorkbook() {
    if (!PluginStaged() || !OfficeInstalled())
      GTEST_SKIP() << "the office plugin is not staged or the office (" << TAVRIN_OFFICE_PROGRAM
                   << ") is not installed";
    workbook_ = test::TypedWorkbookXls();
    ASSERT_FALSE(workbook_.empty()) << "the office could not make the test workbook";
  }
  std::string Out(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::string workbook_;
};

TEST_F(AutomationExportTest, SheetIsExportedAsTheOfficeDisplaysIt) {
  NeedWorkbook();
  if (HasFatalFailure() || IsSkipped()) return;
  const struct {
    const char* sheet;
    std::vector<std::string> nameOption;
    const char* databaseName;
    const char* resultLine;  // after "wrote FILE: "
    std::vector<std::vector<std::string>> rows;  // as "show" gives them, column names first
  } cases[] = {
      // The header line is a row like any other: the columns are named by
      // letters. Currency with its sign, the date as formatted; the formula
      // takes the currency format of the cell it doubles.
      {"Prices",
       {},
       "Prices",
       "2 records, 6 fields, source kind 4",
       {{"A", "B", "C", "D", "E", "F"},
        {"Item", "Price", "Share", "Day", "Twice", "Big"},
        {"Tea, \"green\"", "$3.50", "12.5%", "2026-12-18", "$7.00", "1,234.50"}}},
      // Used cells only from C3 to D4: the sheet still counts from A1.
      {"Offset",
       {"--name", "Offset cells"},
       "Offset cells",
       "4 records, 4 fields, source kind 4",
       {{"A", "B", "C", "D"}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "C3", "4"}, {"", "", "", "D4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    const std::string out = Out(std::string(c.sheet) + ".pdb");
    // Named by a path that is not normal: the stored source text is the
    // full, normal path all the same.
    const std::string named = std::filesystem::path(workbook_).parent_path().string() + "/./" +
                              std::filesystem::path(workbook_).filename().string();
    std::vector<std::string> arguments = {"export", named, "--automation", "--table", c.sheet,
                                          "-o",     out,   "--edition",    "3"};
    arguments.insert(arguments.end(), c.nameOption.begin(), c.nameOption.end());
    const test::CommandResult exported = RunCli(arguments);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, "wrote " + out + ": " + c.resultLine + "\n");
    EXPECT_EQ(exported.err, "");
    test::ExpectIndependentReaderAgrees(out);

    CPdbTableFile file;
    ASSERT_TRUE(file.Open(out));
    EXPECT_EQ(file.GetDatabaseName(), c.databaseName);
    const SourceBlock block = file.ReadSourceBlock();
    EXPECT_EQ(block.information.sourceText, workbook_);
    EXPECT_EQ(block.information.tableName, c.sheet);
    EXPECT_EQ(block.information.kind, 4);

    const test::CommandResult shown = RunCli({"show", "--transfer", out});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(test::ShowRows(shown.out), c.rows) << shown.out;
    // Every column is a text.
    EXPECT_EQ(test::ShowFieldCodes(shown.out), std::vector<int>(c.rows.front().size(), 1)) << shown.out;
  }
}

TEST_F(AutomationExportTest, SheetOrWorkbookThatCannotBeReadFailsWithoutAFile) {
  NeedWorkbook();
  if (HasFatalFailure() || IsSkipped()) return;
  const struct {
    const char* name;
    std::string workbook;
    const char* sheet;
    std::vector<std::string> errorLines;
  } cases[] = {
      {"no such sheet", workbook_, "Nope", {"Unable to Fetch Contents", "The workbook has no sheet named Nope"}},
      // Sheet names are matched exactly, case included.
      {"sheet name in other case", workbook_, "prices", {"Unable to Fetch Contents"}},
      {"no such workbook", folder_ + "/missing.xls", "Prices", {"Unable To Connect"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Out("failed.pdb");
    const test::CommandResult exported =
        RunCli({"export", c.workbook, "--automation", "--table", c.sheet, "-o", out});
    EXPECT_EQ(exported.exitCode, 1) << exported.err;
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(exported.err.rfind("tavrin-cli: " + c.errorLines.front() + "\n", 0), 0u) << exported.err;
    for (const std::string& line : c.errorLines) EXPECT_NE(exported.err.find(line + "\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(AutomationExportTest, WithoutAnOfficeTheInstallMessageIsShown) {
  struct Case {
    const char* name;
    const char* variable;
    const char* value;
    const char* reason;  // part of the reason printed after the message
    bool needsPlugin;
  };
  const Case cases[] = {
      {"no plugin", "TAVRIN_OFFICE_PLUGIN", "/nonexistent/libtavrin_office_uno.so", "/nonexistent", false},
      {"no office program", "TAVRIN_OFFICE_PROGRAM", "/nonexistent/office/soffice.bin", "cannot be run", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case; what ran before it stays counted.
    if (c.needsPlugin && !PluginStaged()) GTEST_SKIP() << "the office plugin is not staged";
    CEnvGuard guard(c.variable, c.value);
    const std::string out = Out("none.pdb");
    // The workbook is never reached: the office is asked for first.
    const test::CommandResult exported =
        RunCli({"export", folder_ + "/any.xls", "--automation", "--table", "Prices", "-o", out});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(exported.err.rfind("tavrin-cli: Please Install Office Application.\n", 0), 0u) << exported.err;
    EXPECT_EQ(Occurrences(exported.err, "Please Install Office Application."), 1u) << exported.err;
    EXPECT_NE(exported.err.find(c.reason), std::string::npos) << exported.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(AutomationExportTest, AutomationTakesASheetAndNothingElse) {
  const std::string out = Out("usage.pdb");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {"no sheet", {"export", "book.xls", "--automation", "-o", out}, "needs --table"},
      {"a query", {"export", "book.xls", "--automation", "--sql", "Select * from A", "-o", out}, "--automation"},
      {"a query beside the sheet",
       {"export", "book.xls", "--automation", "--table", "A", "--sql", "Select * from A", "-o", out},
       "not --sql"},
      {"a login", {"export", "book.xls", "--automation", "--table", "A", "--user", "u", "-o", out}, "--user"},
      {"a wrong edition", {"export", "book.xls", "--automation", "--table", "A", "--edition", "5", "-o", out},
       "0 to 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::CommandResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage: tavrin-cli export"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace tavrin
