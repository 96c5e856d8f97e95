// Generation through the real driver manager and the SQLite ODBC driver:
// every value arrives as the source holds it, or the user is told what was
// changed. Long texts come whole (non-ASCII ones too) and are cut only at
// the record's 32,765 characters, with a notice; dates outside the packed
// date's years become empty dates, with a notice; integers beyond their
// declared type get a field that holds them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/handheld/FieldCodes.h"
#include "desktop/handheld/GenerateDatabase.h"
#include "desktop/handheld/PdbTableFile.h"
#include "tests/db/OdbcTestSupport.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

constexpr const char* kDataSource = "TavrinFidelitySqlite";

std::string Repeat(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

class GenerationFidelityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char buffer[4096];
    const std::string file = std::string(getcwd(buffer, sizeof buffer) ? buffer : ".") + "/fidelity.db";
    std::remove(file.c_str());
    test::AddUserDataSource(kDataSource, {"Driver=SQLite3", "Database=" + file});
  }

  void SetUp() override {
    ASSERT_EQ(connection_.Connect("TAVRINDSN", 0, kDataSource, "", "", &error_), 1) << error_;
    folder_ = test::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  void Run(const std::vector<std::string>& setup) {
    for (const std::string& sql : setup) ASSERT_EQ(test::Execute(connection_.GetConnectionHandle(), sql), "") << sql;
  }

  // Generates the rows of query into a file and opens it.
  void Generate(const std::string& query, uint8_t edition = 3) {
    context_.edition = edition;
    context_.currentSql = query;
    context_.currentTableName = "t";
    COdbcTableReader reader(context_);
    ASSERT_EQ(reader.Open(connection_.GetConnectionHandle(), query), 1) << reader.ReportStatementError();
    GenerationSource source;
    source.sourceText = kDataSource;
    GenerationHooks hooks;
    hooks.showMessage = [this](const std::string& text) { messages_.push_back(text); };
    const std::string path = folder_ + "/out.pdb";
    ASSERT_TRUE(GenerateDatabase(reader, path, "t", context_, source, hooks, report_)) << report_.errorText;
    reader.Close();
    ASSERT_TRUE(file_.Open(path));
    test::ExpectIndependentReaderAgrees(path);
  }

  std::string Text(int32_t row, int16_t field) {
    return file_.ValueText(file_.GetRecordOffset(static_cast<uint16_t>(row)), field, ValueTextMode::Transfer);
  }
  uint16_t Word(int32_t row, int16_t field) {
    file_.Seek(file_.FieldPosition(file_.GetRecordOffset(static_cast<uint16_t>(row)), field));
    return file_.ReadUInt16BE();
  }

  CAppContext context_;
  COdbcConnection connection_{context_};
  std::string error_;
  std::string folder_;
  std::vector<std::string> messages_;
  GenerationReport report_;
  CPdbTableFile file_;
};

TEST_F(GenerationFidelityTest, LongTextsArriveWholeAndOnlyARealCutIsTold) {
  // n copies of c: hex(zeroblob(n)) is n times "00".
  auto copies = [](const char* c, int n) {
    return "replace(hex(zeroblob(" + std::to_string(n) + ")), '00', '" + c + "')";
  };
  Run({"DROP TABLE IF EXISTS longs", "CREATE TABLE longs (Id INTEGER, Body TEXT, Short VARCHAR(3))",
       "INSERT INTO longs VALUES (1, " + copies("\xc3\xa9", 20000) + ", 'abc')",
       "INSERT INTO longs VALUES (2, " + copies("\xe2\x82\xac", 12000) + ", " + copies("x", 100) + ")",
       "INSERT INTO longs VALUES (3, " + copies("a", 40000) + ", NULL)",
       // Past the limit only carriage returns, which a record drops: no cut.
       "INSERT INTO longs VALUES (4, " + copies("b", 32765) + " || char(13) || char(13), 'd')",
       "INSERT INTO longs VALUES (5, 'caf\xc3\xa9' || char(9) || 'x', 'e')"});
  Generate("Select * from longs order by Id");
  ASSERT_EQ(file_.GetRowCount(), 5);
  EXPECT_EQ(Text(0, 1), Repeat("\xc3\xa9", 20000));
  EXPECT_EQ(Text(1, 1), Repeat("\xe2\x82\xac", 12000));
  EXPECT_EQ(Text(1, 2), Repeat("x", 100)) << "a value longer than its column's described size";
  EXPECT_EQ(Text(2, 1), Repeat("a", 32765));
  EXPECT_EQ(Text(3, 1), Repeat("b", 32765));
  EXPECT_EQ(Text(4, 1), "caf\xc3\xa9     x");
  EXPECT_EQ(report_.longTextRows, (std::vector<int32_t>{2}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "Row 3 holds a text longer than 32,765 characters, the longest a handheld record takes: it was cut to "
            "that length.");
}

// The same through our desktop-file driver: a text far longer than the
// buffer its column is bound with comes whole.
TEST_F(GenerationFidelityTest, LongTextsOfACsvFileArriveWhole) {
  const std::string folder = folder_ + "/csv";
  std::filesystem::create_directories(folder);
  const std::string body = "start " + Repeat("\xc3\xa9\xe2\x82\xac", 3000) + " end";
  std::ofstream(folder + "/notes.csv") << "Id,Body\n1,short\n2," << body << "\n";
  connection_.Disconnect();
  ASSERT_EQ(connection_.Connect("TAVRINDSN", kSourceCsv, folder, "", "", &error_), 1) << error_;
  const std::vector<std::string> tables = connection_.ListTables(true);
  ASSERT_EQ(tables.size(), 1u);
  Generate("Select * from \"" + tables[0] + "\"");
  ASSERT_EQ(file_.GetRowCount(), 2);
  EXPECT_EQ(Text(0, 1), "short");
  EXPECT_EQ(Text(1, 1), body);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(GenerationFidelityTest, DatesOutsideTheHandheldsYearsAreEmptyAndTold) {
  Run({"DROP TABLE IF EXISTS days", "CREATE TABLE days (Id INTEGER, Born DATE, Died DATE)",
       "INSERT INTO days VALUES (1, '1900-01-01', '2004-05-17')", "INSERT INTO days VALUES (2, '1904-01-01', NULL)",
       "INSERT INTO days VALUES (3, '2031-12-31', '9999-12-31')", "INSERT INTO days VALUES (4, '2032-01-01', NULL)",
       "INSERT INTO days VALUES (5, '1903-12-31', '2000-02-29')"});
  Generate("Select * from days order by Id");
  // (year - 1904) * 512 + month * 32 + day; 0 is the empty date.
  const std::vector<std::vector<uint16_t>> packed = {
      {0, (2004 - 1904) * 512 + 5 * 32 + 17}, {1 * 32 + 1, 0}, {127 * 512 + 12 * 32 + 31, 0}, {0, 0},
      {0, (2000 - 1904) * 512 + 2 * 32 + 29}};
  for (int32_t row = 0; row < 5; ++row) {
    EXPECT_EQ(Word(row, 1), packed[row][0]) << "row " << row;
    EXPECT_EQ(Word(row, 2), packed[row][1]) << "row " << row;
  }
  ASSERT_EQ(report_.datesOutOfRange.size(), 2u);
  EXPECT_EQ(report_.datesOutOfRange[0].second, (std::vector<int32_t>{0, 3, 4}));
  EXPECT_EQ(report_.datesOutOfRange[1].second, (std::vector<int32_t>{2}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "A handheld database holds dates from 1904 to 2031 only; these were written as empty dates:\n"
            "field Born: rows 1, 4, 5\nfield Died: row 3");
}

// SQLite keeps any integer in a column whatever its declared type: a column
// whose values do not fit its field gets the next field type that holds
// them all, and every value reads back as the number it was.
TEST_F(GenerationFidelityTest, IntegersBeyondTheirDeclaredTypeGetAFieldThatHoldsThem) {
  Run({"DROP TABLE IF EXISTS numbers",
       "CREATE TABLE numbers (Id INTEGER, Tiny TINYINT, Small SMALLINT, Big INTEGER, Fits INTEGER)",
       "INSERT INTO numbers VALUES (1, -128, -3, 9000000000, 5)",
       "INSERT INTO numbers VALUES (2, 200, 70000, -2, -7)", "INSERT INTO numbers VALUES (3, NULL, NULL, NULL, NULL)"});
  struct Case {
    uint8_t edition;
    std::vector<int16_t> codes;
    std::string big;
  };
  for (const Case& c : {Case{3, {kFieldInt32, kFieldInt16, kFieldInt32, kFieldDouble, kFieldInt32}, "9000000000"},
                        Case{2, {kFieldInt32, kFieldInt16, kFieldInt32, kFieldNumericText, kFieldInt32}, "9000000000"}}) {
    SCOPED_TRACE("edition " + std::to_string(c.edition));
    messages_.clear();
    Generate("Select * from numbers order by Id", c.edition);
    EXPECT_TRUE(report_.fieldsWidened);
    std::vector<int16_t> codes;
    for (int16_t field = 0; field < file_.GetColumnCount(); ++field) codes.push_back(file_.GetColumnType(field));
    EXPECT_EQ(codes, c.codes);
    const std::vector<std::vector<std::string>> values = {{"1", "-128", "-3", c.big, "5"},
                                                          {"2", "200", "70000", "-2", "-7"}};
    for (int32_t row = 0; row < 2; ++row) {
      for (int16_t field = 0; field < 5; ++field) {
        std::string text = Text(row, field);
        // A double reads back with its decimals.
        if (codes[field] == kFieldDouble) text = std::to_string(static_cast<long long>(std::stod(text)));
        EXPECT_EQ(text, values[row][field]) << "row " << row << ", field " << field;
      }
    }
    EXPECT_TRUE(messages_.empty());
    file_.Close();
  }
}

}  // namespace
}  // namespace tavrin
