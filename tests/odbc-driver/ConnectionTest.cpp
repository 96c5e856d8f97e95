// Registering data sources through the setup entry, connecting by data
// source and by connection string, and what a bad DBQ reports.
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdlib>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

// The semicolon text the program keeps, in the NUL-separated form the
// installer library wants.
std::string AttributeList(const std::string& semicolonText) {
  // Turns every ';' into a NUL and adds two more, so "DSN=A;DBQ=/x" becomes DSN=A, NUL, DBQ=/x,
  // NUL, NUL. The double NUL ends the list. A value that itself holds a ';' would be split and
  // cannot be passed this way.
  std::string out;
  for (char c : semicolonText) out += c == ';' ? '\0' : c;
  out += '\0';
  out += '\0';
  return out;
}

// ODBCINI must be set, since a null from getenv cannot be made into a path. The file is read
// afresh on each call, so texts from before and after a registration can be compared.
std::string UserOdbcIni() { return ReadFile(std::getenv("ODBCINI")); }

// isql is not built with AddressSanitizer; a driver that is needs its runtime
// loaded first.
std::string IsqlCommand() {
#if defined(__SANITIZE_ADDRESS__)
  // gcc ends the path with a newline. Left in, it would split the shell command in two, and isql
  // would start without the preloaded runtime.
  std::string runtime = RunCommand("gcc -print-file-name=libasan.so");
  while (!runtime.empty() && (runtime.back() == '\n' || runtime.back() == ' ')) runtime.pop_back();
  return "LD_PRELOAD=" + runtime + " isql";
#else
  return "isql";
#endif
}

TEST(OdbcConnection, ConfigDataSourceAddsAndRemovesTheUserDataSource) {
  auto folder = FreshFolder("config-dsn");
  WriteFile(folder / "people.dbf", MakeDbf({{"NAME", 'C', 10}}, {{"Ann"}}));
  std::string attributes = AttributeList("DSN=TAVRINDSN;DBQ=" + folder.string() + ";UID=admin;PWD=secret");
  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDbaseDriver, attributes.c_str()));
  std::string ini = UserOdbcIni();
  EXPECT_NE(ini.find("[TAVRINDSN]"), std::string::npos);
  EXPECT_NE(ini.find(folder.string()), std::string::npos);
  EXPECT_NE(ini.find("admin"), std::string::npos);
  EXPECT_EQ(ini.find("secret"), std::string::npos) << "a password must never be written";

  {
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.OpenDsn("TAVRINDSN"))) << c.LastDiag().message;
    auto rows = Query(c, "SELECT NAME FROM people");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].value_or("<null>"), "Ann");
  }

  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_REMOVE_DSN, kDbaseDriver, AttributeList("DSN=TAVRINDSN").c_str()));
  EXPECT_EQ(UserOdbcIni().find("[TAVRINDSN]"), std::string::npos);
}

// Another ODBC client adding a data source through our setup entry with a
// hostile value: nothing is written, no section of the attacker's choosing.
TEST(OdbcConnection, ConfigDataSourceRefusesTextsThatWouldAddLines) {
  const std::string before = UserOdbcIni();
  // The line break sits in another place each time: in the DBQ value, in the UID value (a carriage
  // return), in the DSN name and in a key. The NULs are added as single characters because a
  // literal with NULs inside would be cut at the first one when made into a std::string.
  const std::vector<std::string> hostile = {
      std::string("DSN=TAVRINDSN") + '\0' + "DBQ=/tmp/x\n[Victim]\nDriver=/tmp/lib.so" + '\0' + '\0',
      std::string("DSN=TAVRINDSN") + '\0' + "UID=ann\rDriver=/tmp/lib.so" + '\0' + '\0',
      std::string("DSN=Victim]\n[Other") + '\0' + "DBQ=/tmp" + '\0' + '\0',
      std::string("DSN=TAVRINDSN") + '\0' + "DBQ\nDriver=/tmp/x" + '\0' + '\0'};
  for (const std::string& attributes : hostile) {
    EXPECT_FALSE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDbaseDriver, attributes.c_str()));
    EXPECT_EQ(UserOdbcIni(), before);
  }
}

TEST(OdbcConnection, ReRegisteredDataSourceUsesItsNewDriverAndFolder) {
  auto dbase = FreshFolder("again-dbase");
  auto text = FreshFolder("again-text");
  WriteFile(dbase / "first.dbf", MakeDbf({{"X", 'N', 2}}, {{" 1"}}));
  WriteFile(text / "second.csv", "y\n2\n");
  // One name is registered for dBase, then text, then dBase again. A driver or folder left over
  // from the round before would list the wrong table.
  const std::pair<const char*, std::filesystem::path> rounds[] = {{kDbaseDriver, dbase}, {kTextDriver, text}, {kDbaseDriver, dbase}};
  for (const auto& [driver, folder] : rounds) {
    std::string attributes = AttributeList("DSN=TAVRINDSN;DBQ=" + folder.string() + ";UID=;PWD=");
    ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, driver, attributes.c_str()));
    {
      Connection c;
      ASSERT_TRUE(SQL_SUCCEEDED(c.OpenDsn("TAVRINDSN"))) << c.LastDiag().message;
      Statement s(c);
      ASSERT_TRUE(SQL_SUCCEEDED(SQLTables(s.h(), nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS)));
      auto rows = s.FetchAll();
      ASSERT_EQ(rows.size(), 1u) << driver;
      // Index 2 is TABLE_NAME. dBase tables are listed without their extension, text tables with
      // it.
      EXPECT_EQ(*rows[0][2], driver == kDbaseDriver ? "first" : "second.csv");
    }
    ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_REMOVE_DSN, driver, AttributeList("DSN=TAVRINDSN;DBQ=;UID=;PWD=").c_str()));
  }
}

TEST(OdbcConnection, DriverNameDecidesWhichTablesAFolderOffers) {
  auto folder = FreshFolder("kinds");
  WriteFile(folder / "a.dbf", MakeDbf({{"X", 'N', 3}}, {{"  1"}}));
  WriteFile(folder / "a.txt", "x\n1\n");
  WriteFile(folder / "a.csv", "x\n2\n");
  WriteFile(folder / "notes.doc", "not a table");
  auto tablesOf = [&](const char* driver) {
    Connection c;
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a lambda that returns names.
    EXPECT_TRUE(SQL_SUCCEEDED(c.Open(driver, folder.string()))) << c.LastDiag().message;
    Statement s(c);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLTables(s.h(), nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS)));
    std::vector<std::string> names;
    for (auto& row : s.FetchAll()) names.push_back(row[2].value_or(""));
    return names;
  };
  EXPECT_EQ(tablesOf(kDbaseDriver), std::vector<std::string>{"a"});
  EXPECT_EQ(tablesOf(kTextDriver), (std::vector<std::string>{"a.csv", "a.txt"}));

  Connection text;
  ASSERT_TRUE(SQL_SUCCEEDED(text.Open(kTextDriver, folder.string())));
  // The dots make the quotes necessary. One row on each side gives one joined row, and the values
  // 1 and 2 show that each column came from its own file.
  auto rows = Query(text, "SELECT t.x, c.x FROM \"a.txt\" t, \"a.csv\" c");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "1");
  EXPECT_EQ(*rows[0][1], "2");
}

TEST(OdbcConnection, TableListScrollsWithTheCombinedTypeList) {
  auto folder = FreshFolder("table-list");
  for (const char* name : {"b", "a", "c"}) WriteFile(folder / (std::string(name) + ".dbf"), MakeDbf({{"X", 'N', 2}}, {}));
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Statement s(c);
  // Cursor attributes have to be set before SQLTables opens the cursor. A driver may substitute
  // another cursor type or concurrency, so the return codes decide nothing here; the absolute
  // fetches below do.
  SQLSetStmtAttr(s.h(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), 0);
  SQLSetStmtAttr(s.h(), SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLTables(s.h(), nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE,VIEW,SYSTEM TABLE", SQL_NTS)));
  char name[256];
  SQLLEN length = 0;
  SQLBindCol(s.h(), 3, SQL_C_CHAR, name, sizeof name, &length);
  std::vector<std::string> names;
  // Positions start at 1. With three tables the fetch at position 4 finds no row, which is not a
  // success and ends the loop.
  for (SQLLEN position = 1; SQL_SUCCEEDED(SQLFetchScroll(s.h(), SQL_FETCH_ABSOLUTE, position)); ++position) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SQLCloseCursor(s.h()), SQL_SUCCESS);
}

TEST(OdbcConnection, MissingFolderIsReportedWith08001NamingIt) {
  Connection c;
  std::string missing = (std::filesystem::current_path() / "no-such-folder").string();
  EXPECT_EQ(c.Open(kDbaseDriver, missing), SQL_ERROR);
  Diag d = c.LastDiag();
  EXPECT_EQ(d.state, "08001");
  EXPECT_NE(d.message.find(missing), std::string::npos) << d.message;
}

TEST(OdbcConnection, AttributesAndInformationTheProgramAndToolsAsk) {
  auto folder = FreshFolder("attrs");
  Connection c;
  // The constructor has already allocated the handle, so the login timeout can be set before Open,
  // which is when it applies.
  SQLSetConnectAttr(c.dbc(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  SQLUINTEGER autocommit = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(c.dbc(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)));
  EXPECT_EQ(autocommit, static_cast<SQLUINTEGER>(SQL_AUTOCOMMIT_ON));
  char quote[8] = {};
  SQLSMALLINT length = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfo(c.dbc(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)));
  EXPECT_STREQ(quote, "\"");
  SQLUINTEGER scroll = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfo(c.dbc(), SQL_STATIC_CURSOR_ATTRIBUTES1, &scroll, 0, nullptr)));
  EXPECT_TRUE(scroll & SQL_CA1_ABSOLUTE);
  SQLUSMALLINT supported = SQL_FALSE;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(c.dbc(), SQL_API_SQLBULKOPERATIONS, &supported)));
  EXPECT_EQ(supported, SQL_TRUE);
}

TEST(OdbcConnection, IsqlListsAndSelects) {
  auto folder = FreshFolder("isql");
  WriteFile(folder / "towns.dbf", MakeDbf({{"TOWN", 'C', 12}, {"PEOPLE", 'N', 7}}, {{"Ely", "  20256"}, {"Wells", "  10536"}}));
  std::string ini = std::getenv("ODBCINI");
  // This replaces the whole user ini, and the end of the test empties it instead of restoring it.
  // A test that needs a data source has to register its own.
  WriteFile(ini, "[IsqlTowns]\nDriver=Microsoft dBase Driver (*.dbf)\nDBQ=" + folder.string() + "\n");
  int status = 0;
  // The status is that of isql, the last command in the pipe. IsqlCommand stands after the '|', so
  // a preloaded runtime reaches isql and not echo.
  std::string listing = RunCommand("echo help | " + IsqlCommand() + " -b IsqlTowns 2>&1", &status);
  EXPECT_EQ(status, 0) << listing;
  EXPECT_NE(listing.find("towns"), std::string::npos) << listing;
  // Sorting by number puts 10536 before 20256, though Ely is stored first. The expected text also
  // needs the padding gone: the fields are 12 and 7 characters wide.
  std::string select = RunCommand("echo 'SELECT TOWN, PEOPLE FROM towns ORDER BY PEOPLE' | " + IsqlCommand() + " -b -d, IsqlTowns 2>&1", &status);
  EXPECT_EQ(status, 0) << select;
  EXPECT_NE(select.find("Wells,10536\nEly,20256"), std::string::npos) << select;
  WriteFile(ini, "");
}

// A connection string with braced values, a '}' inside one doubled: the
// value reaches the driver unchanged and adds no key. FileKind names the kind
// when the driver is loaded by its path, and under the neutral name the kind
// follows from DBQ.
TEST(OdbcConnection, BracedValuesFileKindAndTheNeutralName) {
  // Read without braces, this name would end DBQ at its ';' and add a second DRIVER key.
  auto folder = FreshFolder("a}b;DRIVER={x}");
  WriteFile(folder / "a.dbf", MakeDbf({{"X", 'N', 3}}, {{"  1"}}));
  WriteFile(folder / "a.csv", "x\n2\n");
  std::string braced;
  // The name ends in {x}, which becomes {x}}, and with the closing brace added below the text ends
  // in }}}. The first two stand for one '}' in the value and the third closes it.
  for (char ch : folder.string()) braced += ch == '}' ? std::string("}}") : std::string(1, ch);
  auto tablesOf = [&](const std::string& text) {
    Connection c;
    // Called directly because Connection::Open writes DBQ without braces.
    SQLRETURN rc = SQLDriverConnect(c.dbc(), nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                    SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << text << ": " << c.LastDiag().message;
    std::vector<std::string> names;
    if (!SQL_SUCCEEDED(rc)) return names;
    {
      // The inner block frees the statement before the disconnect, which would drop its handle.
      Statement s(c);
      EXPECT_TRUE(SQL_SUCCEEDED(SQLTables(s.h(), nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS)));
      for (auto& row : s.FetchAll()) names.push_back(row[2].value_or(""));
    }
    // The destructor relies on connected_, which Open and OpenDsn set. This connection used
    // neither, so it is closed by hand.
    SQLDisconnect(c.dbc());
    return names;
  };
  const std::string dbq = "DBQ={" + braced + "}";
  EXPECT_EQ(tablesOf("DRIVER={" + std::string(kDbaseDriver) + "};" + dbq), std::vector<std::string>{"a"});
  EXPECT_EQ(tablesOf("DRIVER={Tavrin Desktop Files};" + dbq), (std::vector<std::string>{"a", "a.csv"}));
  EXPECT_EQ(tablesOf("DRIVER={Tavrin Desktop Files};FileKind={Text};" + dbq), std::vector<std::string>{"a.csv"});
  // Without fixtures FixturesFolder gives an empty path and just the file name is left; the exists
  // check then decides whether this part runs. DBQ names a file here, not a folder.
  const auto mdb = FixturesFolder("mdb/jackcess") / "queryTestV1997.mdb";
  if (std::filesystem::exists(mdb)) {
    EXPECT_EQ(tablesOf("DRIVER={Tavrin Desktop Files};DBQ={" + mdb.string() + "}"),
              (std::vector<std::string>{"Table1", "Table2", "Table3"}));
  }
}

}  // namespace
}  // namespace tavrin::test
