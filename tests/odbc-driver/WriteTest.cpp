// Writes to dBase tables: statements, transactions, adding rows through
// bound columns, and what reaches the file, read back with dbfread.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <sstream>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// The file as dbfread reads it, one line a row, values joined with '|'.
std::vector<std::string> DbfreadRows(const fs::path& file) {
  // The script is named without a path, so the command first changes to its directory. The table's
  // own path therefore has to be absolute.
  std::string out = RunCommand(std::string("cd '") + TAVRIN_ODBC_TEST_SOURCE_DIR + "' && /usr/bin/python3 dbf_reference.py '" +
                               file.string() + "'");
  std::vector<std::string> rows;
  std::istringstream lines(out);
  std::string line;
  bool header = true;
  while (std::getline(lines, line)) {
    if (header) {
      header = false;
      // The first line is a header and is dropped, except when it reports an error. That text is
      // kept as a row, so a failed comparison shows what went wrong.
      if (line.rfind("ERROR", 0) == 0) rows.push_back(line);
      continue;
    }
    std::string row;
    std::size_t pos = 0;
    while (pos <= line.size()) {
      std::size_t tab = line.find('\t', pos);
      // The end of the line stands in for a last tab. After that field pos is one past the length,
      // which ends the loop.
      if (tab == std::string::npos) tab = line.size();
      std::string f = line.substr(pos, tab - pos);
      // Each field starts with a one-character tag: a lone N is NULL, otherwise the tag is cut off
      // and the rest is the value. This keeps NULL apart from an empty text. A field without its
      // tag would make substr(1) throw. pos is 0 just for the first field, so no row starts with
      // '|'.
      row += (pos ? "|" : "") + (f == "N" ? std::string("<null>") : f.substr(1));
      pos = tab + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// Gives each test its own folder with a two-row stock table, its memo file and an open connection.
// GoogleTest builds a new fixture object for every test, so no change carries over. The connection
// starts in ODBC's default autocommit mode, and tests about transactions switch that off
// themselves.
class DbaseWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = FreshFolder("write");
    file_ = folder_ / "stock.dbf";
    // Field values are given at their full width, numbers padded on the left. Pear's blank SINCE
    // and NOTE stand for NULL. Apple's NOTE holds a block number that points to its text in
    // stock.dbt, so the two files have to agree.
    WriteFile(file_, MakeDbf({{"ITEM", 'C', 10}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2}, {"SINCE", 'D', 8}, {"OK", 'L', 1},
                              {"NOTE", 'M', 10}},
                             {{"Apple", "    3", "    1.25", "20040517", "T", "         1"},
                              {"Pear", "   10", "    0.50", "        ", "F", "          "}},
                             0x83));
    WriteFile(folder_ / "stock.dbt", MakeDbt({"crisp"}));
    // A fatal failure in SetUp keeps the test body from running, so tests may rely on an open
    // connection.
    ASSERT_TRUE(SQL_SUCCEEDED(conn_.Open(kDbaseDriver, folder_.string()))) << conn_.LastDiag().message;
  }
  // Runs one statement on a handle of its own and compares the exact return code, so
  // SQL_SUCCESS_WITH_INFO counts as a failure too. The test goes on after a mismatch.
  void Exec(const std::string& sql, SQLRETURN expected = SQL_SUCCESS) {
    Statement s(conn_);
    EXPECT_EQ(s.Exec(sql), expected) << sql << ": " << s.LastDiag().message;
  }
  // Looks for the marker that the writer's temporary files carry in their names. Tests call it
  // after successful and after failed writes, as neither may leave such a file.
  bool NoTemporaryFilesLeft() {
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename().string().find(".tavrin-") != std::string::npos) return false;
    return true;
  }
  fs::path folder_, file_;
  Connection conn_;
};

TEST_F(DbaseWrite, StatementsReachTheFileWithAutocommit) {
  Exec("INSERT INTO stock VALUES ('Fig', 7, 3.5, '2020-02-29', 1, 'sweet and soft')");
  // Covers a value computed from the row itself, 3 + 1 = 4, and a memo that is taken away.
  Exec("UPDATE stock SET QTY = QTY + 1, NOTE = NULL WHERE ITEM = 'Apple'");
  Exec("DELETE FROM stock WHERE ITEM = 'Pear'");
  EXPECT_EQ(DbfreadRows(file_), (std::vector<std::string>{"Apple|4|1.25|2004-05-17|1|<null>",
                                                          "Fig|7|3.5|2020-02-29|1|sweet and soft"}));
  Statement s(conn_);
  // The update changes no value, yet the count is of rows matched: Apple and Fig, so 2.
  ASSERT_EQ(s.Exec("UPDATE stock SET QTY = QTY"), SQL_SUCCESS);
  SQLLEN count = 0;
  SQLRowCount(s.h(), &count);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(NoTemporaryFilesLeft());
}

TEST_F(DbaseWrite, TransactionReachesTheFileOnlyAtCommit) {
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(conn_.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
  const std::string before = ReadFile(file_);
  Exec("INSERT INTO stock (ITEM, QTY) VALUES ('Kiwi', 1)");
  Exec("DELETE FROM stock WHERE ITEM = 'Apple'");
  // The file keeps its old bytes while the same connection already sees its own changes: 2 rows +
  // 1 inserted - 1 deleted = 2.
  EXPECT_EQ(ReadFile(file_), before);
  EXPECT_EQ(Query(conn_, "SELECT COUNT(*) FROM stock")[0][0].value_or(""), "2");
  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, conn_.dbc(), SQL_COMMIT), SQL_SUCCESS);
  // The kept row comes first and the new one after it. Columns that the INSERT did not name are
  // NULL.
  EXPECT_EQ(DbfreadRows(file_), (std::vector<std::string>{"Pear|10|0.5|<null>|0|<null>", "Kiwi|1|<null>|<null>|<null>|<null>"}));

  const std::string committed = ReadFile(file_);
  const std::string committedMemo = ReadFile(folder_ / "stock.dbt");
  Statement counting(conn_);
  // Prepared before the changes and executed only after the rollback, so it spans the moment when
  // the table goes back to its file's state.
  ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(counting.h(), (SQLCHAR*)"SELECT COUNT(*) FROM stock", SQL_NTS)));
  Exec("UPDATE stock SET ITEM = 'Lost'");
  Exec("INSERT INTO stock (ITEM, NOTE) VALUES ('Gone', 'a memo that never lands')");
  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, conn_.dbc(), SQL_ROLLBACK), SQL_SUCCESS);
  EXPECT_EQ(ReadFile(file_), committed);
  // The undone INSERT carried a memo, so the memo file has to be unchanged as well as the table.
  EXPECT_EQ(ReadFile(folder_ / "stock.dbt"), committedMemo);
  // A statement prepared before the rollback sees the table as its file has it.
  ASSERT_EQ(SQLExecute(counting.h()), SQL_SUCCESS) << counting.LastDiag().message;
  auto count = counting.FetchAll();
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0][0].value_or(""), "2");
  auto rows = Query(conn_, "SELECT ITEM FROM stock ORDER BY ITEM");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(*rows[0][0], "Kiwi");
  EXPECT_EQ(*rows[1][0], "Pear");
  EXPECT_TRUE(NoTemporaryFilesLeft());
}

TEST_F(DbaseWrite, CommitWritesAllChangedTablesOrNone) {
  // "zlog" is written after "stock": the failure comes when stock is ready.
  WriteFile(folder_ / "zlog.dbf", MakeDbf({{"WHAT", 'C', 4}}, {{"init"}}));
  // A connection of its own, opened once zlog.dbf exists; the fixture's connection was opened
  // before that.
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder_.string())));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(c.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
  const std::string stock = ReadFile(file_);
  const std::string log = ReadFile(folder_ / "zlog.dbf");
  Statement s(c);
  ASSERT_EQ(s.Exec("UPDATE stock SET QTY = 99"), SQL_SUCCESS);
  // The text has 21 characters for a field of 4, yet the INSERT succeeds: with autocommit off, the
  // width is checked at the commit.
  ASSERT_EQ(s.Exec("INSERT INTO zlog VALUES ('far too long for four')"), SQL_SUCCESS);
  EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, c.dbc(), SQL_COMMIT), SQL_ERROR);
  EXPECT_NE(c.LastDiag().message.find("does not fit"), std::string::npos) << c.LastDiag().message;
  EXPECT_EQ(ReadFile(file_), stock);
  EXPECT_EQ(ReadFile(folder_ / "zlog.dbf"), log);
  // After the failed commit the connection shows the files' rows again: the highest QTY is Pear's
  // 10, not 99, and zlog has its one row.
  EXPECT_EQ(Query(c, "SELECT MAX(QTY) FROM stock")[0][0].value_or(""), "10");
  EXPECT_EQ(Query(c, "SELECT COUNT(*) FROM zlog")[0][0].value_or(""), "1");
  EXPECT_TRUE(NoTemporaryFilesLeft());
}

TEST_F(DbaseWrite, RowsAddedThroughBoundColumnsReplaceATable) {
  Exec("DELETE FROM stock");
  Statement s(conn_);
  // The cursor type and concurrency have to be set before the statement is prepared. ODBC's
  // default concurrency is read-only, which would not allow rows to be added.
  SQLSetStmtAttr(s.h(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), 0);
  SQLSetStmtAttr(s.h(), SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(s.h(), (SQLCHAR*)"Select * from \"stock\"", SQL_NTS)));
  // The table is empty by now; the query is run to open the cursor through which the rows are
  // added.
  ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(s.h())));
  char item[60];
  SQLINTEGER qty;
  double price;
  SQL_DATE_STRUCT since;
  unsigned char ok;
  char note[200];
  SQLLEN itemInd, qtyInd, priceInd, sinceInd, okInd, noteInd;
  // Binding stores only addresses. For SQL_ADD the driver reads the values and indicators from
  // these variables during each call, so the loop below can refill them for every row, and they
  // must live until the last call. The numbers 4, 8, 6 and 1 are the buffer sizes in bytes.
  SQLBindCol(s.h(), 1, SQL_C_CHAR, item, sizeof item, &itemInd);
  SQLBindCol(s.h(), 2, SQL_C_SLONG, &qty, 4, &qtyInd);
  SQLBindCol(s.h(), 3, SQL_C_DOUBLE, &price, 8, &priceInd);
  SQLBindCol(s.h(), 4, SQL_C_TYPE_DATE, &since, 6, &sinceInd);
  SQLBindCol(s.h(), 5, SQL_C_BIT, &ok, 1, &okInd);
  SQLBindCol(s.h(), 6, SQL_C_CHAR, note, sizeof note, &noteInd);
  struct Row {
    const char* item;
    int qty;
    double price;
    int year;  // 0: NULL date
    const char* note;
  };
  const Row rows[] = {{"Plum", 5, 2.25, 2001, "dark"}, {"Lime", 8, 0.4, 0, nullptr}, {"Date", 12, 9.99, 1999, "dried"}};
  for (const Row& r : rows) {
    std::snprintf(item, sizeof item, "%s", r.item);
    // For character data the indicator holds the length in bytes; SQL_NULL_DATA in its place makes
    // the column NULL.
    itemInd = static_cast<SQLLEN>(std::strlen(item));
    qty = r.qty;
    qtyInd = 4;
    price = r.price;
    priceInd = 8;
    // Month and day are fixed, so Plum's 2001 becomes 2001-02-03. Lime's year 0 gives no real
    // date, but its indicator marks the column NULL.
    since = {static_cast<SQLSMALLINT>(r.year), 2, 3};
    sinceInd = r.year ? 6 : SQL_NULL_DATA;
    ok = 1;
    okInd = 1;
    if (r.note) std::snprintf(note, sizeof note, "%s", r.note);
    // For Lime the buffer still holds "dark" from the row before; the indicator alone makes the
    // note NULL.
    noteInd = r.note ? static_cast<SQLLEN>(std::strlen(note)) : SQL_NULL_DATA;
    EXPECT_EQ(SQLBulkOperations(s.h(), SQL_ADD), SQL_SUCCESS) << s.LastDiag().message;
  }
  // The file is compared only after the cursor is closed, and the close has to succeed as well.
  EXPECT_EQ(SQLFreeStmt(s.h(), SQL_CLOSE), SQL_SUCCESS) << s.LastDiag().message;
  EXPECT_EQ(DbfreadRows(file_), (std::vector<std::string>{"Plum|5|2.25|2001-02-03|1|dark", "Lime|8|0.4|<null>|1|<null>",
                                                          "Date|12|9.99|1999-02-03|1|dried"}));
}

TEST_F(DbaseWrite, ValueThatDoesNotFitLeavesTheFileAlone) {
  const std::string before = ReadFile(file_);
  Statement s(conn_);
  // With autocommit on, the statement itself reports the misfit, 19 characters for a width of 10.
  // Inside a transaction the same kind of error appears at the commit.
  EXPECT_EQ(s.Exec("UPDATE stock SET ITEM = 'a name far too long' WHERE ITEM = 'Pear'"), SQL_ERROR);
  EXPECT_NE(s.LastDiag().message.find("does not fit"), std::string::npos) << s.LastDiag().message;
  EXPECT_EQ(ReadFile(file_), before);
  // The refused change must also be gone from what the connection sees, not just absent from the
  // file.
  EXPECT_EQ(Query(conn_, "SELECT ITEM FROM stock WHERE QTY = 10")[0][0].value_or(""), "Pear");
  // Numbers are held to their width too: 123456 has six digits and QTY has room for five.
  Exec("UPDATE stock SET QTY = 123456 WHERE ITEM = 'Pear'", SQL_ERROR);
  EXPECT_EQ(ReadFile(file_), before);
  EXPECT_TRUE(NoTemporaryFilesLeft());
}

TEST(DbaseMemoWrite, AMemoFileCreatedByAWriteIsReadAfterARollback) {
  auto folder = FreshFolder("new-memo");
  // The table has a memo column but no memo file yet, and its one memo is blank. The first UPDATE
  // therefore has to create notes.dbt.
  WriteFile(folder / "notes.dbf", MakeDbf({{"ID", 'N', 3}, {"TEXT", 'M', 10}}, {{"  1", "          "}}, 0x83));
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Statement s(c);
  ASSERT_EQ(s.Exec("UPDATE notes SET TEXT = 'written later'"), SQL_SUCCESS) << s.LastDiag().message;
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.dbt"));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(c.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
  ASSERT_EQ(s.Exec("DELETE FROM notes"), SQL_SUCCESS);
  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, c.dbc(), SQL_ROLLBACK), SQL_SUCCESS);
  // The rollback makes the connection go back to the file's rows, and their text now lies in a
  // memo file that did not exist when the connection was opened.
  auto rows = Query(c, "SELECT TEXT FROM notes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].value_or("<null>"), "written later");
  EXPECT_EQ(DbfreadRows(folder / "notes.dbf"), std::vector<std::string>{"1|written later"});
}

TEST(FoxProWrite, NullableFieldsAndNativeTypesSurviveTheWriteBack) {
  auto folder = FreshFolder("foxwrite");
  // The four bytes of v, lowest first: 10000 is 0x2710 and gives 10 27 00 00. The initializer list
  // keeps zero bytes, at which a C string would end.
  auto le32 = [](std::uint32_t v) { return std::string({char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}); };
  // CASH is a 64-bit integer counting ten-thousandths, so 10000 in its low half means 1. WHEN is a
  // Julian day number followed by the milliseconds of the day: 2453143 and 0 are 2004-05-17 at
  // midnight.
  std::string dbf = MakeDbf({{"ID", 'I', 4}, {"CASH", 'Y', 8}, {"WHEN", 'T', 8}, {"NAME", 'C', 8}, {"_NullFlags", '0', 1}},
                            {{le32(1), le32(10000) + le32(0), le32(2453143) + le32(0), "Ann", std::string(1, '\0')}}, 0x30, 0x03);
  // The file header and each field descriptor take 32 bytes. NAME is the fourth field, so three
  // descriptors come before its own, and its flags are at byte 18 of that: 32 + 96 + 18 = 146.
  dbf[32 + 3 * 32 + 18] = 0x02;  // NAME may be NULL
  WriteFile(folder / "fox.dbf", dbf);
  {
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
    Statement s(c);
    // Four values for five fields: _NullFlags is no column for SQL, and the driver fills it in.
    // NAME is the only field that may be NULL, so its NULL sets the lowest bit, which dbfread
    // shows as 01.
    ASSERT_EQ(s.Exec("INSERT INTO fox VALUES (2, 12.3456, '1999-12-31 23:59:58', NULL)"), SQL_SUCCESS) << s.LastDiag().message;
  }
  // dbfread shows the null flags as bytes and a NULL text as blank.
  EXPECT_EQ(DbfreadRows(folder / "fox.dbf"),
            (std::vector<std::string>{"1|1|2004-05-17 00:00:00|Ann|00", "2|12.3456|1999-12-31 23:59:58||01"}));
  Connection again;
  ASSERT_TRUE(SQL_SUCCEEDED(again.Open(kDbaseDriver, folder.string())));
  // WHEN is an SQL keyword and has to be quoted as a column name.
  auto rows = Query(again, "SELECT ID, CASH, \"WHEN\", NAME FROM fox ORDER BY ID");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1].value_or(""), "12.3456");
  EXPECT_EQ(rows[1][2].value_or(""), "1999-12-31 23:59:58");
  // dbfread shows this name as blank, but the driver must use the null flag and return a real
  // NULL.
  EXPECT_FALSE(rows[1][3].has_value());
}

TEST(DbaseIndexFiles, ATableWithAnIndexFileIsRefusedNamingIt) {
  struct Case {
    const char* what;
    std::uint8_t version;
    bool productionFlag;
    const char* indexName;
    const char* said;
  };
  // The first two cases set the header flag and have an index file. The third has only the file,
  // which is enough for a refusal. Extensions in either letter case are found, and the message
  // repeats the name as the folder has it.
  const Case cases[] = {
      {"dBase IV production index", 0x03, true, "stock.MDX", "production index 'stock.MDX'"},
      {"Visual FoxPro structural index", 0x30, true, "Stock.cdx", "production index 'Stock.cdx'"},
      {"index of the table's name without the flag", 0x03, false, "stock.cdx", "index file 'stock.cdx'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto folder = FreshFolder("indexed");
    std::string dbf = MakeDbf({{"ITEM", 'C', 6}}, {{"Apple"}, {"Pear"}}, k.version);
    if (k.productionFlag) dbf[28] = 0x01;
    WriteFile(folder / "stock.dbf", dbf);
    // The content is filler and no real index, so the refusal cannot depend on reading it.
    WriteFile(folder / k.indexName, std::string(1024, 'I'));
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
    Writability w = AskWritability(c, "stock");
    EXPECT_EQ(w.dataSourceReadOnly, "Y");
    EXPECT_EQ(w.privileges, std::vector<std::string>{"SELECT"});
    EXPECT_NE(w.remarks.find(k.said), std::string::npos) << w.remarks;
    // A refusal has to name the index for each kind of change, since the user needs to know which
    // file is in the way.
    for (const char* sql : {"DELETE FROM stock", "INSERT INTO stock VALUES ('Fig')", "UPDATE stock SET ITEM = 'x'"}) {
      Statement s(c);
      EXPECT_EQ(s.Exec(sql), SQL_ERROR) << sql;
      EXPECT_NE(s.LastDiag().message.find(k.said), std::string::npos) << s.LastDiag().message;
    }
    EXPECT_EQ(ReadFile(folder / "stock.dbf"), dbf);
    EXPECT_EQ(ReadFile(folder / k.indexName), std::string(1024, 'I'));
  }
}

TEST(DbaseIndexFiles, AnIndexFlagWithoutItsFileDoesNotStopAWrite) {
  auto folder = FreshFolder("flag-only");
  std::string dbf = MakeDbf({{"ITEM", 'C', 6}}, {{"Apple"}});
  // The same header flag as in the test above, but with no index file beside the table. The flag
  // alone must not block writing.
  dbf[28] = 0x01;
  WriteFile(folder / "stock.dbf", dbf);
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Writability w = AskWritability(c, "stock");
  EXPECT_EQ(w.dataSourceReadOnly, "N");
  EXPECT_EQ(w.privileges, (std::vector<std::string>{"DELETE", "INSERT", "SELECT", "UPDATE"}));
  EXPECT_EQ(w.remarks, "");
  Statement s(c);
  ASSERT_EQ(s.Exec("INSERT INTO stock VALUES ('Fig')"), SQL_SUCCESS) << s.LastDiag().message;
  // The rewritten header keeps the flag as it was.
  EXPECT_EQ(ReadFile(folder / "stock.dbf")[28], '\x01');
  EXPECT_EQ(DbfreadRows(folder / "stock.dbf"), (std::vector<std::string>{"Apple", "Fig"}));
}

TEST(DbaseDelete, DeletedRowsArePackedAndTheHeaderKeptRight) {
  auto folder = FreshFolder("pack");
  const fs::path file = folder / "people.dbf";
  // The second record was deleted earlier by a dBase application.
  WriteFile(file, MakeDbf({{"NAME", 'C', 5}, {"AGE", 'N', 3}}, {{"Ann", " 30"}, {"Bob", " 41"}, {"Cy", "  7"}, {"Dee", " 55"}}, 0x03,
                          0x03, {false, true, false, false}));
  {
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
    Statement s(c);
    ASSERT_EQ(s.Exec("DELETE FROM people WHERE NAME = 'Ann'"), SQL_SUCCESS) << s.LastDiag().message;
  }
  const std::string bytes = ReadFile(file);
  // The checks below index into the header, so a shorter file has to stop the test here.
  ASSERT_GE(bytes.size(), 32u);
  // Header numbers are stored low byte first. The casts matter because char may be signed, and a
  // byte of 0x80 or more would otherwise spread its sign over the higher bits.
  auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
  // Bytes 4 to 7 hold the record count, 8 and 9 the header's length, 10 and 11 the length of a
  // record. Of the four records Bob was already marked and Ann is deleted now, which leaves 2.
  const std::uint32_t count = u16(4) | static_cast<std::uint32_t>(u16(6)) << 16;
  EXPECT_EQ(count, 2u);
  // A record is one deletion mark plus 5 + 3 bytes of fields, 9 in all. The file must be exactly
  // the header, two records and the closing 0x1A, with no remains of the longer file behind it.
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(u16(8)) + count * u16(10) + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  std::time_t now = std::time(nullptr);
  std::tm today {};
  localtime_r(&now, &today);
  // The header stores the date of the last change in three bytes, the year as years since 1900.
  // tm_year counts the same way, while tm_mon starts at 0 and needs the 1 added.
  EXPECT_EQ(bytes[1], static_cast<char>(today.tm_year % 256));
  EXPECT_EQ(bytes[2], static_cast<char>(today.tm_mon + 1));
  EXPECT_EQ(bytes[3], static_cast<char>(today.tm_mday));
  // Live records only: nothing is left marked deleted.
  for (std::uint32_t r = 0; r < count; ++r) EXPECT_EQ(bytes[u16(8) + r * u16(10)], ' ') << "record " << r + 1;
  // An independent reader has to agree: two records and none marked deleted.
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c 'import dbfread, sys; t = dbfread.DBF(sys.argv[1], load=True); "
                       "print(len(t.records), len(t.deleted))' '" + file.string() + "'"),
            "2 0\n");
  EXPECT_EQ(DbfreadRows(file), (std::vector<std::string>{"Cy|7", "Dee|55"}));
  Connection again;
  ASSERT_TRUE(SQL_SUCCEEDED(again.Open(kDbaseDriver, folder.string())));
  EXPECT_EQ(Query(again, "SELECT NAME, AGE FROM people"),
            (std::vector<std::vector<std::optional<std::string>>>{{std::string("Cy"), std::string("7")},
                                                                  {std::string("Dee"), std::string("55")}}));
}

}  // namespace
}  // namespace tavrin::test
