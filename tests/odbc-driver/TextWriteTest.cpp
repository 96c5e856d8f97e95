// Writes to text tables as a restore makes them (all rows deleted and new
// ones inserted in one transaction): the file keeps its own delimiter,
// quoting, header, line ends, byte-order mark and code page, and reads back
// the same through the driver and through Python's csv module.
#include <gtest/gtest.h>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Wraps a non-null literal as a cell; NULL cells are written as std::nullopt.
std::optional<std::string> S(const char* s) { return std::string(s); }

// ODBC passes integer attributes through the pointer argument, hence the cast. A failing ASSERT
// leaves only this helper, so the calling code runs on.
void SetAutocommit(const Connection& c, bool on) {
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(c.dbc(), SQL_ATTR_AUTOCOMMIT,
                                              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0)));
}

// Replaces every row of `table` with `inserts` in one transaction; the
// commit's result.
SQLRETURN Replace(const Connection& c, const std::string& table, const std::vector<std::string>& inserts, Diag& diag) {
  // Autocommit stays off when this returns, so later statements on the connection belong to a new
  // transaction.
  SetAutocommit(c, false);
  Statement s(c);
  EXPECT_EQ(s.Exec("DELETE FROM \"" + table + "\""), SQL_SUCCESS) << s.LastDiag().message;
  // The values are pasted into the SQL as they stand, so each entry has to be a ready list of SQL
  // literals.
  for (const auto& values : inserts)
    EXPECT_EQ(s.Exec("INSERT INTO \"" + table + "\" VALUES (" + values + ")"), SQL_SUCCESS) << values << ": " << s.LastDiag().message;
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, c.dbc(), SQL_COMMIT);
  // Taken at once, because the next ODBC call on the connection handle clears its diagnostics.
  diag = c.LastDiag();
  return rc;
}

TEST(TextWrite, ARestoreKeepsTheFilesOwnForm) {
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::string schema;
    std::vector<std::string> inserts;
    std::string expected;        // the file's bytes afterwards
    const char* pythonDelimiter; // nullptr: not a file Python's csv reads
    Rows rows;                   // as read back through the driver and by Python
  };
  // How the bytes come about: NULL is an empty field, so the a.csv row ends in "10,". Quotes
  // follow the old file: in s.txt the texts have them and the numbers do not; in q.csv all values
  // have them except NULL. A lone NULL in one column is written as two quotes, because an empty
  // line would not count as a row. Fixed-width numbers are set to the right and texts to the left,
  // giving "  7Bo   " for widths 3 and 5.
  const Case cases[] = {
      {"comma, CRLF, quoting only where needed", "a.csv", "name,qty,note\r\nOld,1,x\r\n", "",
       {"'Ann', 3, 'say \"hi\"'", "'B, C', 10, NULL", "'two\nlines', 2, 'Jos\xC3\xA9'"},
       "name,qty,note\r\nAnn,3,\"say \"\"hi\"\"\"\r\n\"B, C\",10,\r\n\"two\nlines\",2,Jos\xC3\xA9\r\n", ",",
       {{S("Ann"), S("3"), S("say \"hi\"")}, {S("B, C"), S("10"), std::nullopt}, {S("two\nlines"), S("2"), S("Jos\xC3\xA9")}}},
      {"semicolons found in a .txt, LF, every text quoted", "s.txt", "\"name\";\"qty\"\n\"Old\";1\n\"Older\";2\n", "",
       {"'Ann', 3", "'x,y;z', 4"}, "\"name\";\"qty\"\n\"Ann\";3\n\"x,y;z\";4\n", ";",
       {{S("Ann"), S("3")}, {S("x,y;z"), S("4")}}},
      {"byte-order mark, every field quoted", "q.csv", "\xEF\xBB\xBF\"a\",\"b\"\r\n\"1\",\"x\"\r\n", "", {"2, 'y'", "3, NULL"},
       "\xEF\xBB\xBF\"a\",\"b\"\r\n\"2\",\"y\"\r\n\"3\",\r\n", ",", {{S("2"), S("y")}, {S("3"), std::nullopt}}},
      {"CR line ends", "cr.csv", "a,b\r1,2\r", "", {"3, 4.25"}, "a,b\r3,4.25\r", ",", {{S("3"), S("4.25")}}},
      {"schema.ini: tabs, Windows-1252, the header kept in its bytes", "w.txt", "Caf\xE9\tN\r\nOld\t1\r\n",
       "[w.txt]\r\nFormat=TabDelimited\r\nCharacterSet=ANSI\r\n", {"'Zo\xC3\xAB', 5"}, "Caf\xE9\tN\r\nZo\xEB\t5\r\n", "tab",
       {{S("Zo\xC3\xAB"), S("5")}}},
      {"schema.ini: no header, own delimiter", "h.txt", "1#old\n", "[h.txt]\nColNameHeader=False\nFormat=Delimited(#)\n",
       {"7, 'a#b'", "8, 'plain'"}, "7#\"a#b\"\n8#plain\n", "#", {{S("7"), S("a#b")}, {S("8"), S("plain")}}},
      {"a lone NULL in a one-column file", "one.csv", "a\nx\n", "", {"NULL", "'y'"}, "a\n\"\"\ny\n", ",",
       {{std::nullopt}, {S("y")}}},
      {"an empty file that schema.ini describes gets its header line", "e.csv", "",
       "[e.csv]\nCol1=Id Long\nCol2=Name Text Width 10\n", {"1, 'Ann'"}, "Id,Name\r\n1,Ann\r\n", ",", {{S("1"), S("Ann")}}},
      {"schema.ini: fixed widths", "f.txt", " 12Alice\n",
       "[f.txt]\nFormat=FixedLength\nColNameHeader=False\nCol1=Id Long Width 3\nCol2=Name Text Width 5\n", {"7, 'Bo'", "123, 'Carla'"},
       "  7Bo   \n123Carla\n", nullptr, {{S("7"), S("Bo")}, {S("123"), S("Carla")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto folder = FreshFolder("textwrite");
    WriteFile(folder / c.file, c.content);
    if (!c.schema.empty()) WriteFile(folder / "schema.ini", c.schema);
    {
      // The block closes the writing connection first, so the byte check and the reopened
      // connection below depend on the file alone.
      Connection conn;
      ASSERT_TRUE(SQL_SUCCEEDED(conn.Open(kTextDriver, folder.string())));
      Diag diag;
      ASSERT_EQ(Replace(conn, c.file, c.inserts, diag), SQL_SUCCESS) << diag.message;
    }
    EXPECT_EQ(ReadFile(folder / c.file), c.expected);
    Connection again;
    ASSERT_TRUE(SQL_SUCCEEDED(again.Open(kTextDriver, folder.string())));
    EXPECT_EQ(Query(again, "SELECT * FROM \"" + std::string(c.file) + "\""), c.rows);
    // The fixed-width case ends here, having no delimiter to give Python's csv module.
    if (!c.pythonDelimiter) continue;
    ReferenceTable reference;
    std::string error;
    ASSERT_TRUE(ReadReference("csv_reference.py", folder / c.file, reference, error, c.pythonDelimiter)) << error;
    Rows expected = c.rows;
    // Python returns the header line as a row, while the driver's rows leave it out. It is dropped
    // unless schema.ini says the file has none.
    if (c.schema.find("ColNameHeader=False") == std::string::npos) reference.erase(reference.begin());
    EXPECT_EQ(reference, expected);
    // Writing the table must not alter its description.
    EXPECT_EQ(ReadFile(folder / "schema.ini"), c.schema);
  }
}

TEST(TextWrite, ValuesTheFileCannotHoldLeaveItAlone) {
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::string schema;
    std::string insert;
    const char* message;
  };
  // 'Christopher' has 11 characters for a column of 5. In a fixed-width file each line is a
  // record, so a line break inside a value would cut the record in two.
  const Case cases[] = {
      {"too wide for a fixed-width column", "f.txt", "  1Ann  \n",
       "[f.txt]\nFormat=FixedLength\nColNameHeader=False\nCol1=Id Long Width 3\nCol2=Name Text Width 5\n", "2, 'Christopher'",
       "does not fit column Name"},
      {"a line break in a fixed-width file", "f.txt", "  1Ann  \n",
       "[f.txt]\nFormat=FixedLength\nColNameHeader=False\nCol1=Id Long Width 3\nCol2=Name Text Width 5\n", "2, 'a\nb'",
       "line break"},
      {"a character outside Windows-1252", "w.csv", "name\nJos\xE9\n", "[w.csv]\nCharacterSet=ANSI\n", "'\xE6\x97\xA5\xE6\x9C\xAC'",
       "code page (1252)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto folder = FreshFolder("textrefuse");
    WriteFile(folder / c.file, c.content);
    WriteFile(folder / "schema.ini", c.schema);
    Connection conn;
    ASSERT_TRUE(SQL_SUCCEEDED(conn.Open(kTextDriver, folder.string())));
    Diag diag;
    // Replace expects its DELETE and INSERT to succeed, so the value is accepted as a statement
    // and refused only at the commit, when the file would be written.
    EXPECT_EQ(Replace(conn, c.file, {c.insert}, diag), SQL_ERROR);
    EXPECT_NE(diag.message.find(c.message), std::string::npos) << diag.message;
    // The DELETE belonged to the same transaction, so the old row must still be there too.
    EXPECT_EQ(ReadFile(folder / c.file), c.content);
    // Temporary files carry ".tavrin-" in their names; a refused commit may leave none.
    for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().filename().string().find(".tavrin-"), std::string::npos);
    // The failed commit gave up the changes: the rows are the file's again.
    EXPECT_EQ(Query(conn, "SELECT COUNT(*) FROM \"" + std::string(c.file) + "\"")[0][0].value_or(""), "1");
  }
}

TEST(TextWrite, AutocommitStatementsReachTheFile) {
  auto folder = FreshFolder("textauto");
  WriteFile(folder / "t.csv", "id,name\n1,Ann\n2,Bob\n");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kTextDriver, folder.string())));
  Writability w = AskWritability(c, "t.csv");
  EXPECT_EQ(w.dataSourceReadOnly, "N");
  // The whole list is compared, so the order of the privileges counts as well.
  EXPECT_EQ(w.privileges, (std::vector<std::string>{"DELETE", "INSERT", "SELECT", "UPDATE"}));
  Statement s(c);
  ASSERT_EQ(s.Exec("UPDATE \"t.csv\" SET name = 'Eve' WHERE id = 2"), SQL_SUCCESS) << s.LastDiag().message;
  ASSERT_EQ(s.Exec("INSERT INTO \"t.csv\" VALUES (3, 'Cy')"), SQL_SUCCESS) << s.LastDiag().message;
  ASSERT_EQ(s.Exec("DELETE FROM \"t.csv\" WHERE id = 1"), SQL_SUCCESS) << s.LastDiag().message;
  // The connection is still open here, so each statement must have reached the file by itself and
  // not at the disconnect.
  EXPECT_EQ(ReadFile(folder / "t.csv"), "id,name\n2,Eve\n3,Cy\n");
}

}  // namespace
}  // namespace tavrin::test
