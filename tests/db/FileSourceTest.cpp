// Desktop files reached through a driver connection string: the connection
// text, the user's ODBC configuration left as it was, hostile file and folder
// names, and reading the files through our desktop-file driver.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/db/AppContext.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"
#include "desktop/db/OdbcTableReader.h"
#include "desktop/db/QueryComposition.h"
#include "tests/db/OdbcTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::UserOdbcIni;

// Test folders are created below the working directory and named by absolute path, the form in
// which a connect text stores its location.
std::string Here() { return fs::current_path().string(); }

// The section of a data source in an ini text; empty when it is absent.
std::string Section(const std::string& ini, const std::string& name) {
  // The brackets are part of the search text, so the name appearing as a value elsewhere does not
  // match.
  const std::string header = "[" + name + "]";
  const size_t at = ini.find(header);
  if (at == std::string::npos) return std::string();
  // The search starts behind the section's own header and stops at the next line that opens with a
  // bracket. The last section has none and runs to the end of the text.
  const size_t end = ini.find("\n[", at + header.size());
  return ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool OwnDriverRegistered() {
  const char* folder = std::getenv("ODBCSYSINI");
  // An unset ODBCSYSINI counts as not registered, and so does a missing driver section; either way
  // the fixture skips its tests.
  return folder && ReadFile(std::string(folder) + "/odbcinst.ini").find("[Microsoft Text Driver (*.txt; *.csv)]") !=
                       std::string::npos;
}

std::string Fixture(const std::string& relative) {
  // An empty result stands for both an unset variable and a missing file, and callers skip their
  // test on it.
  const char* root = std::getenv("TAVRIN_FIXTURES");
  if (!root) return std::string();
  const fs::path path = fs::path(root) / relative;
  return fs::exists(path) ? path.string() : std::string();
}

std::string MakeFolder(const std::string& name) {
  const std::string folder = Here() + "/" + name;
  // Files left by an earlier run would show up as additional tables, so the folder is emptied
  // first. Creating the whole chain matters because some test names contain slashes and become
  // nested folders.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The temporary stream is closed at the end of the statement, so the text is in the file before a
// driver opens it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class FileSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here prevents the test body from running, but TearDown still runs.
    if (!OwnDriverRegistered()) GTEST_SKIP() << "the desktop-file driver is not built in this tree";
    // A data source of the user's own, which no connection may touch.
    test::AddUserDataSource("UsersOwn", {"Driver=SQLite3", "Database=/home/ann/own.db"});
    // Taken before the test connects, as the reference that TearDown compares with.
    usersOwn_ = Trimmed(Section(ReadFile(UserOdbcIni()), "UsersOwn"));
  }
  void TearDown() override {
    // Empty when SetUp skipped before recording the section; there is nothing to compare then.
    if (usersOwn_.empty()) return;
    const std::string ini = ReadFile(UserOdbcIni());
    // The test helper that writes sections may change the blank lines
    // between them; the lines of the section must stay.
    EXPECT_EQ(Trimmed(Section(ini, "UsersOwn")), usersOwn_) << ini;
    // The name TAVRINDSN appears in connect texts but must not become a section in the user's
    // configuration.
    EXPECT_EQ(Section(ini, kOwnDataSourceName), "") << ini;
  }

  // Connects to a folder and returns the first column of its one table.
  std::vector<std::string> ReadFolder(uint8_t fileType, const std::string& folder) {
    // Any failed step returns what has been collected so far, usually nothing, so a caller's
    // comparison fails and error_ can explain a refused connection.
    std::vector<std::string> values;
    if (connection_.Connect(kOwnDataSourceName, fileType, folder, "", "", &error_) != 1) return values;
    const std::vector<std::string> tables = connection_.ListTables(true);
    // More than one table would mean that files from elsewhere were listed, so the helper reads
    // nothing in that case.
    if (tables.size() != 1) return values;
    if (reader_.Open(connection_.GetConnectionHandle(), "Select * from \"" + tables[0] + "\"") != 1) return values;
    for (int32_t row = 0; row < reader_.GetRowCount(); ++row) {
      if (reader_.SelectRow(row)) values.push_back(reader_.GetValueText(row, 0));
    }
    // The reader works on the connection's handle, so it is closed before the connection.
    reader_.Close();
    connection_.Disconnect();
    return values;
  }

  // Connects to a file; skips the test while the driver cannot read this
  // kind of file yet.
  void ConnectFile(uint8_t fileType, const std::string& file) {
    // The result is held back from the assertion until the error text has been examined, because a
    // kind of file the driver does not support is a reason to skip, not to fail.
    const int connected = connection_.Connect(kOwnDataSourceName, fileType, file, "", "", &error_);
    if (!connected && error_.find("cannot open this kind of file yet") != std::string::npos) {
      GTEST_SKIP() << "the desktop-file driver does not read this kind of file yet";
    }
    ASSERT_EQ(connected, 1) << error_;
  }

  // Declared first because the connection and the reader are constructed with it. Destruction runs
  // the other way: reader, connection, then context.
  CAppContext context_;
  COdbcConnection connection_{context_};
  COdbcTableReader reader_{context_};
  std::string error_;
  std::string usersOwn_;
};

// A table whose name holds the search-pattern characters '_' or '%' lists its
// own fields only, not those of the tables the pattern would also match.
TEST_F(FileSourceTest, FieldsOfANameWithPatternCharactersAreTheTablesOwn) {
  const std::string folder = MakeFolder("patterns");
  WriteText(folder + "/order_items.csv", "Id\n1\n");
  // As a search pattern, order_items.csv has '_' standing for any one character and so also
  // matches this file; its fields would then be mixed into the list.
  WriteText(folder + "/orderXitems.csv", "Other,More\n1,2\n");
  WriteText(folder + "/rate%.csv", "Rate\n1\n");
  // Present only to be matched by mistake: '%' stands for any run of characters, so rate%.csv as a
  // pattern would match it.
  WriteText(folder + "/rate%up.csv", "Up\n1\n");
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceCsv, folder, "", "", &error_), 1) << error_;
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"order_items.csv", {"Id"}}, {"orderXitems.csv", {"Other", "More"}}, {"rate%.csv", {"Rate"}}};
  for (const auto& [table, expected] : cases) {
    std::string name = table;
    std::vector<std::string> columns;
    std::vector<int16_t> types;
    connection_.ListColumns(name, columns, types);
    EXPECT_EQ(columns, expected) << table;
  }
}

TEST_F(FileSourceTest, CsvFolderThroughADriverConnectionString) {
  const std::string folder = MakeFolder("csvdata");
  WriteText(folder + "/people.csv", "Id,Name\n1,Ann\n2,Bob\n");
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceCsv, folder, "", "", &error_), 1) << error_;
  // The connection keeps its text in the DSN form, although no data source of that name is
  // configured, as the check of the ini file below shows.
  EXPECT_EQ(connection_.GetConnectText(), "DSN=TAVRINDSN;DBQ=" + folder + ";UID=;PWD=");
  EXPECT_EQ(connection_.GetFileType(), kSourceCsv);
  EXPECT_EQ(GetConnectDatabasePath(connection_.GetConnectText()), folder);
  EXPECT_EQ(Section(ReadFile(UserOdbcIni()), kOwnDataSourceName), "");
  EXPECT_EQ(NameQuotingOf(connection_).quote, '"');

  const std::vector<std::string> tables = connection_.ListTables(true);
  ASSERT_EQ(tables.size(), 1u);
  const std::string query = ComposeQuery({{tables[0], true}}, {}, {}, {}, NameQuotingOf(connection_));
  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), query), 1) << reader_.ReportStatementError();
  EXPECT_EQ(reader_.GetRowCount(), 2);
  // Rows count from zero and the header line is not one of them, so row 1 is Bob's.
  ASSERT_TRUE(reader_.SelectRow(1));
  EXPECT_EQ(reader_.GetValueText(1, 1), "Bob");
  reader_.Close();

  connection_.Disconnect();
}

TEST_F(FileSourceTest, UserGoesIntoTheConnectTextThePasswordNowhere) {
  const std::string folder = MakeFolder("csvlogin");
  WriteText(folder + "/t.csv", "A\n1\n");
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceCsv, folder, "ann", "s3cret", &error_), 1) << error_;
  // The password was used to connect, yet its key stays empty in the text that is kept.
  EXPECT_EQ(connection_.GetConnectText(), "DSN=TAVRINDSN;DBQ=" + folder + ";UID=ann;PWD=");
  EXPECT_EQ(GetConnectUser(connection_.GetConnectText()), "ann");
  EXPECT_EQ(GetConnectPassword(connection_.GetConnectText()), "");
  EXPECT_EQ(ReadFile(UserOdbcIni()).find("s3cret"), std::string::npos);
}

// Names that once added keys or lines of their own choosing: each opens its
// own folder's rows, and nothing reaches any configuration file.
TEST_F(FileSourceTest, HostileFolderNamesOpenTheirOwnFolder) {
  // The names use characters with a meaning of their own in configuration and connection texts: a
  // line break followed by a section, semicolons with further keys, a closing brace that would end
  // a braced value, doubled braces, and non-ASCII letters.
  const std::vector<std::string> names = {
      "x\n[Victim]\nDriver=/some/lib.so",
      "a;Driver=/tmp/evil.so;DBQ=/etc",
      "b};DRIVER={/tmp/evil.so",
      "c}}{{ braces } and spaces ",
      "Daten f\xc3\xbcr Tests",
  };
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string folder = MakeFolder(names[i]);
    // The row carries the index of its name, so reading any other folder of the list would give a
    // different value.
    WriteText(folder + "/t.csv", "A\nrow" + std::to_string(i) + "\n");
    EXPECT_EQ(ReadFolder(kSourceCsv, folder), std::vector<std::string>{"row" + std::to_string(i)})
        << names[i] << ": " << error_;
    EXPECT_EQ(GetConnectDatabasePath(connection_.GetConnectText()), folder);
  }
  // The variable is known to be set here, because SetUp skips the test when it is not.
  EXPECT_EQ(ReadFile(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini").find("Victim"), std::string::npos);
}

TEST_F(FileSourceTest, WhatTheSourceTextCannotKeepApartIsRefused) {
  const std::string plain = MakeFolder("plainfolder");
  WriteText(plain + "/t.csv", "A\n1\n");
  // A folder called UID=x puts a second "UID=" into the stored text, and reading it back could not
  // tell the folder from the user key.
  const std::string keyed = MakeFolder("UID=x");
  WriteText(keyed + "/t.csv", "A\n1\n");
  struct Case {
    std::string location, user, password, expected;
  };
  // The explicit lengths keep the NUL inside the strings; built from the literal alone, "an\0n"
  // would end after two characters and the case would test nothing.
  const std::vector<Case> cases = {
      {keyed, "", "", "\"UID=\""},
      {plain, "ann;PWD=x", "", "\"UID=\""},
      {plain, std::string("an\0n", 4), "", "NUL"},
      {plain, "ann", std::string("pw\0", 3), "NUL"},
      {std::string("/tmp/a\0b", 8), "", "", "NUL"},
      {"", "", "", "empty"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(connection_.Connect(kOwnDataSourceName, kSourceCsv, c.location, c.user, c.password, &error_), 0);
    EXPECT_NE(error_.find(c.expected), std::string::npos) << error_;
  }
  // A semicolon or a line break reads back unchanged, so it is kept.
  EXPECT_EQ(connection_.Connect(kOwnDataSourceName, kSourceCsv, plain, "ann;x\ny", "p}w;d", &error_), 1) << error_;
  // The user is read up to the PWD key, not up to the first semicolon, which is why "ann;x" and
  // the line after it come back whole.
  EXPECT_EQ(GetConnectUser(connection_.GetConnectText()), "ann;x\ny");
}

TEST_F(FileSourceTest, RelativeLocationIsStoredAbsoluteAndNormal) {
  const std::string folder = MakeFolder("relative");
  WriteText(folder + "/t.csv", "A\n1\n");
  // Dots, the doubled slash and the trailing part are resolved before the text is stored, so it
  // stays valid when the working directory changes.
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceCsv, "./relative/../relative//.", "", "", &error_), 1)
      << error_;
  EXPECT_EQ(GetConnectDatabasePath(connection_.GetConnectText()), folder);
  // The file x.dbf does not exist and need not: a dBase source is its folder, here "relative", and
  // the stored text comes out the same.
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceDbase, GetFolderOfPath("relative/x.dbf"), "", "", &error_),
            1)
      << error_;
  EXPECT_EQ(connection_.GetConnectText(), "DSN=TAVRINDSN;DBQ=" + folder + ";UID=;PWD=");
}

// A pipe (or a device) named like a desktop file is refused at once instead
// of blocking the open.
TEST_F(FileSourceTest, SpecialFilesAreRefusedAtOnce) {
  const std::string folder = MakeFolder("special");
  const std::string fifo = folder + "/fifo.mdb";
  // MakeFolder has removed any pipe of an earlier run; otherwise mkfifo would fail because the
  // name exists.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for reading waits until someone writes to it, so the kind of file has to be
  // checked before the open or this call would hang.
  EXPECT_EQ(connection_.Connect(kOwnDataSourceName, kSourceAccess, fifo, "", "", &error_), 0);
  EXPECT_NE(error_.find("not a regular file"), std::string::npos) << error_;
  // The same path fails for another reason here, since a dBase source has to be a folder.
  EXPECT_EQ(connection_.Connect(kOwnDataSourceName, kSourceDbase, fifo, "", "", &error_), 0);
  EXPECT_NE(error_.find("not a folder"), std::string::npos) << error_;
}

TEST_F(FileSourceTest, ConnectingAgainOpensTheNewSource) {
  const std::string csv = MakeFolder("first");
  WriteText(csv + "/t.csv", "A\n1\n");
  const std::string people = Fixture("dbf/dbfread/people.dbf");
  if (people.empty()) GTEST_SKIP() << "fixture dbf/dbfread/people.dbf not found under TAVRIN_FIXTURES";
  const std::string dbase = MakeFolder("dbase");
  // The fixture is copied into a folder of its own so that no neighbouring file becomes part of
  // the source.
  fs::copy_file(people, dbase + "/people.dbf");

  // There is no Disconnect before the second Connect; replacing an open source is what this test
  // is about.
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceCsv, csv, "", "", &error_), 1) << error_;
  // The dBase source is the folder of the chosen file.
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceDbase, GetFolderOfPath(dbase + "/people.dbf"), "", "",
                                &error_),
            1)
      << error_;
  EXPECT_EQ(connection_.GetConnectText(), "DSN=TAVRINDSN;DBQ=" + dbase + ";UID=;PWD=");

  ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from people"), 1)
      << reader_.ReportStatementError();
  ASSERT_EQ(reader_.GetColumnCount(), 2);
  EXPECT_EQ(reader_.GetColumnType(1), kCTypeDate);
  ASSERT_TRUE(reader_.SelectRow(0));
  EXPECT_EQ(reader_.GetValueText(0, 0), "Alice");
  EXPECT_EQ(reader_.GetValueText(0, 1), "1987/3/1");
  reader_.BeginRecords();
  std::vector<uint8_t> record;
  ASSERT_GT(reader_.BuildRecord(0, record), 0u);
  // (1987 - 1904) * 512 + 3 * 32 + 1 = 0xA661, behind the name.
  ASSERT_GE(record.size(), 2u);
  // The date is the last field, so its two bytes close the record whatever length the name takes.
  EXPECT_EQ(test::Hex({record.end() - 2, record.end()}), "a6 61");
  reader_.EndRecords();
  reader_.Close();
  connection_.Disconnect();
}

TEST_F(FileSourceTest, MissingLongDbaseTableGetsTheRenamingHint) {
  const std::string folder = MakeFolder("dbasehint");
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceDbase, folder, "", "", &error_), 1) << error_;
  // The folder is empty, so any table is missing; 13 characters is over the limit of 8 and brings
  // the hint.
  EXPECT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from CUSTOMERSLIST"), 0);
  const std::string report = reader_.ReportStatementError();
  // A match at position 0 means the report starts with this text. The driver's own message in the
  // middle is left open, and the hint is then compared with the end.
  EXPECT_EQ(report.rfind("ODBC Reports : \n\nSQLSTATE:42S02 \n", 0), 0u) << report;
  const std::string hint = "\n\nPossible Resolution:\nRename 'CUSTOMERSLIST' within 8 characters and try again.";
  ASSERT_GE(report.size(), hint.size());
  EXPECT_EQ(report.substr(report.size() - hint.size()), hint) << report;
  EXPECT_EQ(reader_.Open(connection_.GetConnectionHandle(), "Select * from CUSTOMER"), 0);
  EXPECT_EQ(reader_.ReportStatementError().find("Possible Resolution"), std::string::npos);
}

TEST_F(FileSourceTest, AccessFileListsItsTablesNotItsQueries) {
  const std::string file = Fixture("mdb/jackcess/queryTestV1997.mdb");
  if (file.empty()) GTEST_SKIP() << "fixture mdb/jackcess/queryTestV1997.mdb not found under TAVRIN_FIXTURES";
  ConnectFile(kSourceAccess, file);
  // A skip or a fatal failure inside ConnectFile only leaves that helper, so the test has to check
  // for both and return by itself.
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(GetFileTypeFromExtension(GetConnectExtension(connection_.GetConnectText())), kSourceAccess);
  std::vector<std::string> tables = connection_.ListTables(true);
  // The order in which the driver lists tables is not part of the expectation, so the names are
  // sorted before comparing.
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"Table1", "Table2", "Table3"}));
}

TEST_F(FileSourceTest, ExcelFileListsItsSheetsAsSystemTables) {
  const std::string file = Fixture("xls/xlrd/namesdemo.xls");
  if (file.empty()) GTEST_SKIP() << "fixture xls/xlrd/namesdemo.xls not found under TAVRIN_FIXTURES";
  ConnectFile(kSourceExcelOdbc, file);
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_TRUE(IsOwnExcelDataSource(connection_.GetConnectText()));
  // The argument decides whether system tables are included. Sheets are reported as such, so
  // Sheet1$ appears with true and is absent with false.
  const std::vector<std::string> all = connection_.ListTables(true);
  EXPECT_NE(std::find(all.begin(), all.end(), "Sheet1$"), all.end());
  const std::vector<std::string> tablesOnly = connection_.ListTables(false);
  EXPECT_EQ(std::find(tablesOnly.begin(), tablesOnly.end(), "Sheet1$"), tablesOnly.end());
}

TEST_F(FileSourceTest, FailedConnectReports) {
  const std::string missing = Here() + "/missing/none.mdb";
  std::string text;
  EXPECT_EQ(connection_.Connect(kOwnDataSourceName, kSourceAccess, missing, "", "", &text), 0);
  EXPECT_FALSE(connection_.IsConnected());
  EXPECT_EQ(text.rfind("Failed to connect to database.\n\nODBC Reports : \n\n SQLSTATE:", 0), 0u) << text;
  // The same connection object must be usable after a failure, so a good folder is opened with it
  // next.
  const std::string folder = MakeFolder("afterfail");
  WriteText(folder + "/t.csv", "A\n1\n");
  ASSERT_EQ(connection_.Connect(kOwnDataSourceName, kSourceText, folder, "", "", &error_), 1) << error_;
  connection_.Disconnect();
}

// A dBase III table of character fields, each 10 bytes wide.
std::string DbaseTable(const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& rows) {
  // 32 bytes of file header, 32 for each field and 1 for the mark that ends the field list: two
  // fields give 97.
  const size_t headerSize = 32 + 32 * fields.size() + 1;
  // One deletion flag in front of the 10-byte values: two fields give 21.
  const size_t recordSize = 1 + 10 * fields.size();
  std::string file(32, '\0');
  file[0] = 0x03;
  file[1] = 124;
  file[2] = 1;
  file[3] = 1;
  // Only the low byte of the row count is written, which limits the table to 255 rows.
  file[4] = static_cast<char>(rows.size());
  // The header length is stored low byte first: 97 becomes 0x61 0x00.
  file[8] = static_cast<char>(headerSize & 0xFF);
  file[9] = static_cast<char>(headerSize >> 8);
  // One byte holds record lengths up to 255, so a table can have at most 25 fields.
  file[10] = static_cast<char>(recordSize);
  for (const std::string& name : fields) {
    std::string field(32, '\0');
    // Replacing as many bytes as the name has keeps the descriptor at 32 bytes. A name of up to 10
    // characters leaves a zero before the type at byte 11.
    field.replace(0, name.size(), name);
    field[11] = 'C';
    field[16] = 10;
    file += field;
  }
  file += '\x0D';
  for (const auto& row : rows) {
    // A space marks the record as not deleted.
    file += ' ';
    // Values are padded to the fixed width and must not exceed 10 characters, because the
    // subtraction is unsigned.
    for (const std::string& value : row) file += value + std::string(10 - value.size(), ' ');
  }
  file += '\x1A';
  return file;
}

// A table and a column whose names hold the double quote export from every
// source kind that quotes with it: the quote is doubled inside the quotes.
TEST_F(FileSourceTest, NamesHoldingTheQuoteCharacterAreQuotedWithItDoubled) {
  const std::string dbase = MakeFolder("quotes_dbf");
  {
    std::ofstream out(dbase + "/dq\"x.dbf", std::ios::binary);
    out << DbaseTable({"a\"b", "id"}, {{"value", "1"}});
  }
  const std::string csv = MakeFolder("quotes_csv");
  WriteText(csv + "/dq\"x.csv", "\"a\"\"b\",id\nvalue,1\n");
  const std::string sqliteFile = Here() + "/quotes.db";
  // CREATE TABLE below would fail on a file left by an earlier run.
  fs::remove(sqliteFile);
  test::AddUserDataSource("TavrinQuotedNames", {"Driver=SQLite3", "Database=" + sqliteFile});
  {
    // The setup connection lives in its own scope and is gone before the loop opens the same
    // database.
    CAppContext context;
    COdbcConnection setup(context);
    ASSERT_EQ(setup.Connect(kOwnDataSourceName, 0, "TavrinQuotedNames", "", "", &error_), 1) << error_;
    // An empty text from Execute means success. In the SQL itself the quotes are already doubled,
    // so the names stored are dq"x and a"b.
    ASSERT_EQ(test::Execute(setup.GetConnectionHandle(), "CREATE TABLE \"dq\"\"x\" (\"a\"\"b\" TEXT, id TEXT)"), "");
    ASSERT_EQ(test::Execute(setup.GetConnectionHandle(), "INSERT INTO \"dq\"\"x\" VALUES ('value', '1')"), "");
  }
  struct Source {
    uint8_t fileType;
    std::string location;
  };
  // The same checks run for all three kinds of source; the last location is the name of a data
  // source, not a path.
  for (const Source& source : {Source{kSourceDbase, dbase}, Source{kSourceCsv, csv},
                               Source{kSourceNamedDataSource, "TavrinQuotedNames"}}) {
    SCOPED_TRACE(source.location);
    ASSERT_EQ(connection_.Connect(kOwnDataSourceName, source.fileType, source.location, "", "", &error_), 1) << error_;
    const NameQuoting quoting = NameQuotingOf(connection_);
    EXPECT_EQ(quoting.quote, '"');
    const std::vector<std::string> tables = connection_.ListTables(true);
    ASSERT_EQ(tables.size(), 1u);
    std::string table = tables[0];
    // Compared by its first four characters because a CSV table keeps its file extension in its
    // name.
    EXPECT_EQ(table.substr(0, 4), "dq\"x");
    std::vector<std::string> columns;
    std::vector<int16_t> types;
    ASSERT_EQ(connection_.ListColumns(table, columns, types), 2);
    EXPECT_EQ(columns[0], "a\"b");
    const std::string field = FieldQueryName(table, columns[0], 1, quoting);
    EXPECT_EQ(field, "\"a\"\"b\"");
    const std::vector<FieldChoice> fields = {{field, true}, {FieldQueryName(table, columns[1], 1, quoting), false}};
    // The table goes in under its raw name and is quoted during composition, while the fields were
    // already quoted by FieldQueryName.
    const std::string query = ComposeQuery({{table, true}}, fields, {}, {}, quoting);
    ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), query), 1) << query << "\n"
                                                                         << reader_.ReportStatementError();
    EXPECT_EQ(reader_.GetRowCount(), 1);
    ASSERT_TRUE(reader_.SelectRow(0));
    EXPECT_EQ(reader_.GetValueText(0, 0), "value");
    reader_.Close();
    // The whole-table query is composed by another function, so its quoting needs a run of its
    // own, this time up to a built record.
    ASSERT_EQ(reader_.Open(connection_.GetConnectionHandle(), ComposeTableQuery({table}, quoting)), 1)
        << reader_.ReportStatementError();
    reader_.BeginRecords();
    std::vector<uint8_t> record;
    EXPECT_GT(reader_.BuildRecord(0, record), 0u);
    reader_.Close();
    connection_.Disconnect();
  }
}

}  // namespace
}  // namespace tavrin
