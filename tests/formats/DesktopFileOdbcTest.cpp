// Access databases and Excel workbooks through the unixODBC driver manager
// and the desktop-file driver: the table catalog, column types, every cell
// of the sample files (as the file readers give them, which the reader tests
// check against mdb-export and xlrd), read-only refusals and clear errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "odbc-driver/formats/mdb/MdbDatabase.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"
#include "tests/formats/BiffWriter.h"
#include "tests/formats/ReferenceReader.h"
#include "tests/odbc-driver/OdbcTestSupport.h"

namespace tavrin {
namespace {

// Opens sample files twice, through an ODBC connection and directly with the file readers, and
// requires both to give the same table names, column types and cells. Connect makes the
// connection, Listed fetches the catalog, and ExpectSameTable walks one table beside the reader's
// result. Workbooks built on the spot check date and time cells against fixed texts instead, and
// the last test checks refusals by SQLSTATE and message text. Tests that depend on sample files
// skip when there are none.
const char* kAccessDriver = "Microsoft Access Driver (*.mdb)";
const char* kExcelDriver = "Microsoft Excel Driver (*.xls)";

// Connects; skips the test while the driver does not serve the kind at all.
bool Connect(test::Connection& c, const char* driver, const std::string& file) {
  SQLRETURN rc = c.Open(driver, file);
  if (SQL_SUCCEEDED(rc)) return true;
  test::Diag d = c.LastDiag();
  // Returns false without recording a failure, while other errors record one below. Callers tell
  // the two apart with HasFailure(), so this text must stay in step with the driver's message, or
  // skips turn into failures.
  if (d.message.find("cannot open this kind of file yet") != std::string::npos) return false;
  ADD_FAILURE() << "cannot connect to " << file << ": " << d.state << " " << d.message;
  return false;
}

// SQLTables with every table type: name to type.
std::map<std::string, std::string> Listed(const test::Connection& c) {
  test::Statement s(c);
  std::map<std::string, std::string> out;
  // System tables are asked for too, so that one the test does not expect still shows up in the
  // comparison.
  SQLCHAR types[] = "TABLE,VIEW,SYSTEM TABLE";
  EXPECT_TRUE(SQL_SUCCEEDED(SQLTables(s.h(), nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS)));
  // Counted from 0, fields 2 and 3 of a SQLTables row are TABLE_NAME and TABLE_TYPE. Rows with the
  // same name would collapse into one entry.
  for (const auto& row : s.FetchAll()) out[row.at(2).value_or("")] = row.at(3).value_or("");
  return out;
}

// The quotes let names such as Sheet1$ stand in SQL as identifiers.
std::string Quoted(const std::string& name) { return "SELECT * FROM \"" + name + "\""; }

// One table through the driver against the reader's table.
void ExpectSameTable(const test::Connection& c, const std::string& name, const FileTable& want) {
  SCOPED_TRACE(name);
  test::Statement s(c);
  ASSERT_TRUE(SQL_SUCCEEDED(s.Exec(Quoted(name)))) << s.LastDiag().message;
  // Stops the check on a mismatch, because the loops below index names and cells by the reader's
  // column count.
  ASSERT_EQ(s.ColumnCount(), static_cast<SQLSMALLINT>(want.columns.size()));
  std::vector<std::string> names = s.ColumnNames();
  for (std::size_t i = 0; i < want.columns.size(); ++i) {
    EXPECT_EQ(names[i], want.columns[i].name);
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT decimals = 0, nullable = 0;
    SQLCHAR buf[256];
    SQLSMALLINT len = 0;
    // ODBC numbers result columns from 1, the reader's vector from 0.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(s.h(), static_cast<SQLUSMALLINT>(i + 1), buf, sizeof buf, &len, &type,
                                             &size, &decimals, &nullable)));
    EXPECT_EQ(type, OdbcSqlTypeCode(want.columns[i].type)) << want.columns[i].name << " " << DeclaredType(want.columns[i]);
  }
  auto rows = s.FetchAll();
  // Must hold before the loop, which uses one row index for both results.
  ASSERT_EQ(rows.size(), want.rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < want.columns.size(); ++i) {
      const FileCell& cell = want.rows[r][i];
      const auto& got = rows[r].at(i);
      SCOPED_TRACE("row " + std::to_string(r) + " column " + want.columns[i].name);
      if (cell.kind == FileCell::Kind::Null) {
        // The streamed *got is evaluated only when the expectation fails, which is when a value is
        // present.
        EXPECT_FALSE(got.has_value()) << *got;
        continue;
      }
      ASSERT_TRUE(got.has_value());
      switch (cell.kind) {
        case FileCell::Kind::Integer:
        case FileCell::Kind::Bool:
          // Bool cells keep their value in the integer member as well, so both kinds compare as
          // whole-number text.
          EXPECT_EQ(*got, std::to_string(cell.integer));
          break;
        case FileCell::Kind::Number: {
          double v = std::strtod(got->c_str(), nullptr);
          // The tolerance is relative above 1 and absolute below: 1e-6 for a value of 1000000, but
          // 1e-12 for 0.5. The detour through text may cost the last digits.
          EXPECT_NEAR(v, cell.number, 1e-12 * std::max(1.0, std::fabs(cell.number))) << *got;
          break;
        }
        case FileCell::Kind::DateTime:
          // The column's type, not the cell, decides whether a date, a time or both are written.
          EXPECT_EQ(*got, FormatFileDateTime(cell.dateTime, want.columns[i].type));
          break;
        case FileCell::Kind::Binary:
          break;  // binary values are not read as text
        default:
          EXPECT_EQ(*got, cell.text);
          break;
      }
    }
  }
}

TEST(DesktopFileOdbc, ExcelSheetsAndNamedRangesAreTablesWithEveryCell) {
  auto files = test::FixtureFiles("xls", ".xls");
  if (files.empty()) GTEST_SKIP() << "No sample workbooks: $TAVRIN_FIXTURES/xls is absent";
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    XlsOpenResult book = CXlsWorkbook::OpenFile(file.string());
    if (!book.workbook) continue;  // the unreadable ones are checked below
    test::Connection c;
    if (!Connect(c, kExcelDriver, file.string())) {
      // GTEST_SKIP returns from the test. After a recorded failure the plain return below is taken
      // instead, so the error is not reported as a skip.
      if (!HasFailure()) GTEST_SKIP() << "the driver does not serve Excel files yet";
      return;
    }
    const auto& tables = book.workbook->GetTables();
    std::map<std::string, std::string> expected;
    for (const auto& t : tables) expected[t.name] = t.kind == FileTableKind::SystemTable ? "SYSTEM TABLE" : "TABLE";
    // Comparing whole maps catches missing tables, extra ones and wrong types at once.
    EXPECT_EQ(Listed(c), expected);
    for (const auto& t : tables) ExpectSameTable(c, t.name, book.workbook->ReadTable(t.name).table);
  }
}

TEST(DesktopFileOdbc, AccessUserTablesWithEveryCell) {
  auto files = test::FixtureFiles("mdb", ".mdb");
  if (files.empty()) GTEST_SKIP() << "No sample databases: $TAVRIN_FIXTURES/mdb is absent";
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    MdbOpenResult db = CMdbDatabase::Open(file.string());
    // Every sample database has to open, unlike the workbooks, where an unreadable one is passed
    // over.
    ASSERT_TRUE(db.database) << db.error;
    test::Connection c;
    if (!Connect(c, kAccessDriver, file.string())) {
      if (!HasFailure()) GTEST_SKIP() << "the driver does not serve Access files yet";
      return;
    }
    const auto& tables = db.database->GetTables();
    std::map<std::string, std::string> expected;
    // Listed also asks for system tables, so the test fails if the driver lists one that the
    // reader leaves out.
    for (const auto& t : tables) expected[t.name] = "TABLE";
    EXPECT_EQ(Listed(c), expected);
    for (const auto& t : tables) ExpectSameTable(c, t.name, db.database->ReadTable(t.name).table);
  }
}

TEST(DesktopFileOdbc, ExcelDateAndTimeCellsKeepEveryPartOfTheirValues) {
  // Cells shown as dates that carry a time, cells shown as a time of day
  // that carry whole days, and elapsed times past a day: none may lose part
  // of its value.
  struct Case {
    const char* format;
    std::vector<double> values;
    const char* declared;
    std::vector<std::string> texts;  // as the driver returns them
  };
  // Excel serials count days, with 0 shown as 1899-12-31. In the first row 0.459 of a day is
  // 39657.6 seconds, hence 11:00:57.600. One value with a time part makes the whole column
  // TIMESTAMP, so 39941 gains 00:00:00; likewise 1.25 under a time format, which carries a whole
  // day. Elapsed formats become text, because 36:00:00 for 1.5 days does not fit a time of day.
  const Case cases[] = {
      {"m/d/yy", {39940.459, 39941}, "TIMESTAMP", {"2009-05-07 11:00:57.600", "2009-05-08 00:00:00"}},
      {"m/d/yy", {39940, 39941}, "DATE", {"2009-05-07", "2009-05-08"}},
      {"h:mm:ss", {0.5, 1.25}, "TIMESTAMP", {"1899-12-31 12:00:00", "1900-01-01 06:00:00"}},
      {"h:mm:ss", {0.5, 0.75}, "TIME", {"12:00:00", "18:00:00"}},
      {"[h]:mm:ss", {1.0, 1.5, 0.25}, "VARCHAR", {"24:00:00", "36:00:00", "6:00:00"}},
      {"[h]:mm", {2.0 + 1.0 / 48}, "VARCHAR", {"48:30:00"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.format) + " " + k.declared);
    const std::string file = test::BuildWorkbook(
        {{"Times",
          [&](test::CBiffWriter& w) {
            // Row 0 supplies the column name used in the query, so the values start in row 1.
            w.Label(0, 0, "Value");
            for (std::size_t r = 0; r < k.values.size(); ++r)
              w.Number(static_cast<unsigned>(r + 1), 0, test::kXfCustom, k.values[r]);
          }}},
        [&](test::CBiffWriter& w) { w.Format(164, k.format); });
    test::WriteFile("times.xls", file);
    test::Connection c;
    ASSERT_TRUE(Connect(c, kExcelDriver, "times.xls"));
    test::Statement s(c);
    // The sheet was created as Times; the driver's table name for it ends in a dollar sign.
    ASSERT_TRUE(SQL_SUCCEEDED(s.Exec("SELECT Value FROM \"Times$\""))) << s.LastDiag().message;
    SQLCHAR name[64];
    SQLSMALLINT length = 0, type = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(s.h(), 1, name, sizeof name, &length, &type, &size, &decimals, &nullable)));
    const std::string declared = k.declared;
    const SQLSMALLINT wanted = declared == "TIMESTAMP" ? SQL_TYPE_TIMESTAMP
                               : declared == "DATE"    ? SQL_TYPE_DATE
                               : declared == "TIME"    ? SQL_TYPE_TIME
                                                       : SQL_VARCHAR;
    EXPECT_EQ(type, wanted);
    std::vector<std::string> texts;
    // No expected text equals this marker, so an unexpected NULL appears as a mismatch.
    for (const auto& row : s.FetchAll()) texts.push_back(row.at(0).value_or("<null>"));
    EXPECT_EQ(texts, k.texts);
  }
}

TEST(DesktopFileOdbc, WritesAreRefusedAndBadFilesNamed) {
  auto mdb = test::FixtureFiles("mdb", ".mdb");
  auto xls = test::FixtureFiles("xls", ".xls");
  if (mdb.empty() || xls.empty()) GTEST_SKIP() << "No sample files under $TAVRIN_FIXTURES";
  struct Case {
    const char* driver;
    std::filesystem::path file;
    std::string table;
  };
  std::filesystem::path access = mdb.front(), excel;
  for (const auto& f : xls)
    if (f.filename() == "date.xls") excel = f;
  // The opened database is a temporary that is gone after this declaration, so its first table
  // name is copied into the case's own string.
  const Case cases[] = {{kAccessDriver, access, CMdbDatabase::Open(access.string()).database->GetTables()[0].name},
                        {kExcelDriver, excel, "Sheet1$"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file.string());
    test::Connection c;
    if (!Connect(c, k.driver, k.file.string())) {
      if (!HasFailure()) GTEST_SKIP() << "the driver does not serve this kind of file yet";
      return;
    }
    test::Statement s(c);
    SQLRETURN rc = s.Exec("DELETE FROM \"" + k.table + "\"");
    EXPECT_FALSE(SQL_SUCCEEDED(rc));
    EXPECT_NE(s.LastDiag().message.find("read-only"), std::string::npos) << s.LastDiag().message;
    // A statement of its own keeps the diagnostics of the refused DELETE out of this check. 42S02
    // is the SQLSTATE for a table that does not exist.
    test::Statement missing(c);
    EXPECT_FALSE(SQL_SUCCEEDED(missing.Exec("SELECT * FROM \"NoSuchTable\"")));
    EXPECT_EQ(missing.LastDiag().state, "42S02");
  }
  // A password-protected workbook and a text file posing as a database.
  std::filesystem::path locked;
  for (const auto& f : xls)
    if (f.filename() == "issue_385.xls") locked = f;
  test::WriteFile("not-a-database.mdb", "Name,Price\n");
  const std::pair<const char*, std::string> bad[] = {{kExcelDriver, locked.string()},
                                                     {kAccessDriver, "not-a-database.mdb"}};
  for (const auto& [driver, file] : bad) {
    // The path stays empty when the locked workbook is not among the samples.
    if (file.empty()) continue;
    test::Connection c;
    SQLRETURN rc = c.Open(driver, file);
    EXPECT_FALSE(SQL_SUCCEEDED(rc)) << file;
    test::Diag d = c.LastDiag();
    // Without support for the kind, the driver never gets as far as judging the file, so the
    // checks on state and message do not apply.
    if (d.message.find("cannot open this kind of file yet") != std::string::npos) continue;
    EXPECT_EQ(d.state, "08001") << d.message;
    // Only the bare file name is required, so the message may give the path in another form.
    EXPECT_NE(d.message.find(std::filesystem::path(file).filename().string()), std::string::npos) << d.message;
  }
}

}  // namespace
}  // namespace tavrin
