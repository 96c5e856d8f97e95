// The SQL users type: ODBC escape sequences, Access date literals and
// [bracketed names], over dBase and text tables (Access in its own test),
// with dates compared as dates and nothing changed inside literals.
#include <gtest/gtest.h>

#include "OdbcTestSupport.h"

namespace tavrin::test {
namespace {

// Flattens a result into one string so that a case can state it as a literal: commas between
// values, a semicolon after each row. Two one-column rows give "ann;bob;", and no rows give "".
// Separators inside values are not escaped, so cases need values that hold none.
std::string Joined(const std::vector<std::vector<std::optional<std::string>>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + row[i].value_or("<null>");
    out += ";";
  }
  return out;
}

TEST(SqlEscapes, EscapesDateLiteralsAndBracketsOverDbaseAndText) {
  auto folder = FreshFolder("escapes");
  // The dates lie on both sides of 1990-01-02 and exactly on it, so the <, >= and = cases each
  // select different rows.
  WriteFile(folder / "people.dbf", MakeDbf({{"NAME", 'C', 12}, {"BORN", 'D', 8}, {"TOWN", 'C', 10}},
                                           {{"ann", "19890615", "Ely"}, {"bob", "19900102", "Wells"}, {"cy", "20010930", "Bath"}}));
  WriteFile(folder / "visits.csv", "who,at\nann,2004-05-17 13:45:10\nbob,1999-12-31 08:00:00\n");
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Open(kDbaseDriver, folder.string())));
  Connection text;
  ASSERT_TRUE(SQL_SUCCEEDED(text.Open(kTextDriver, folder.string())));
  struct Case {
    const Connection* conn;
    const char* sql;
    const char* rows;
  };
  // Some results worked out: #1/2/1990# is read month first, as it must find bob, born on 2
  // January. LOCATE counts from 1, so 'l' in Wells is at 3. No TOWN equals a NAME, so the outer
  // join leaves q NULL in each row and LIKE 'a%' keeps ann. The escaped underscore is a literal
  // one, which no name has, hence the empty result.
  const Case cases[] = {
      {&c, "SELECT NAME FROM people WHERE BORN < {d '1990-01-01'}", "ann;"},
      {&c, "SELECT NAME FROM people WHERE BORN >= #1990-01-02# ORDER BY NAME", "bob;cy;"},
      {&c, "SELECT NAME FROM people WHERE BORN = #1/2/1990#", "bob;"},
      {&c, "SELECT {fn UCASE(NAME)}, {fn LCASE({fn LTRIM(TOWN)})} FROM people WHERE NAME = 'cy'", "CY,bath;"},
      {&c, "SELECT {fn LEFT(TOWN, 2)}, {fn RIGHT(TOWN, 2)}, {fn LENGTH(TOWN)}, {fn CONCAT(NAME, TOWN)} FROM people "
           "WHERE NAME = 'bob'", "We,ls,5,bobWells;"},
      {&c, "SELECT {fn YEAR(BORN)}, {fn MONTH(BORN)}, {fn DAYOFMONTH(BORN)}, {fn MOD(7, 3)}, {fn LOCATE('l', TOWN)} "
           "FROM [people] WHERE [NAME] = 'bob'", "1990,1,2,1,3;"},
      {&c, "SELECT p.NAME FROM {oj people p LEFT OUTER JOIN people q ON p.NAME = q.TOWN} WHERE q.NAME IS NULL "
           "AND p.NAME LIKE 'a%'", "ann;"},
      // Inside literals nothing changes.
      {&c, "SELECT '{d ''1990-01-01''} #1/2/1990# [x]' FROM people WHERE NAME = 'ann'", "{d '1990-01-01'} #1/2/1990# [x];"},
      {&c, "SELECT NAME FROM people WHERE NAME LIKE '%n\\_%' {escape '\\'}", ""},
      {&text, "SELECT who FROM \"visits.csv\" WHERE at >= {ts '2000-01-01 00:00:00'}", "ann;"},
      {&text, "SELECT who FROM [visits.csv] WHERE at < #2000-01-01 10:00:00 AM#", "bob;"},
      {&text, "SELECT {fn HOUR(at)}, {fn MINUTE(at)}, {fn SECOND(at)} FROM \"visits.csv\" WHERE who = 'ann'", "13,45,10;"},
      {&text, "SELECT who FROM \"visits.csv\" WHERE at > {ts '1999-12-31 07:59:59'} AND {fn CURDATE()} > {d '2020-01-01'} "
              "ORDER BY who", "ann;bob;"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sql);
    Statement s(*k.conn);
    ASSERT_TRUE(SQL_SUCCEEDED(s.Exec(k.sql))) << s.LastDiag().message;
    EXPECT_EQ(Joined(s.FetchAll()), k.rows);
  }
  // A malformed escape is a syntax error that says what is wrong.
  for (const char* bad : {"SELECT NAME FROM people WHERE BORN < {d '1990-13-01'}", "SELECT {fn UCASE(NAME) FROM people",
                          "SELECT {x 1} FROM people"}) {
    Statement s(c);
    // The three statements fail for different reasons: month 13, a missing closing brace and an
    // unknown escape keyword. They share SQLSTATE 42000, syntax error or access violation.
    EXPECT_EQ(s.Exec(bad), SQL_ERROR) << bad;
    EXPECT_EQ(s.LastDiag().state, "42000") << bad;
  }
  // SQLNativeSql shows the statement as the engine runs it.
  SQLCHAR native[256];
  SQLINTEGER length = 0;
  // The folder has no table called "a b", so the translation has to work from the text alone.
  SQLCHAR in[] = "SELECT * FROM [a b] WHERE d = {d '2004-05-17'}";
  ASSERT_TRUE(SQL_SUCCEEDED(SQLNativeSql(c.dbc(), in, SQL_NTS, native, sizeof native, &length)));
  // Brackets become standard double quotes, and the date escape shrinks to its quoted text.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(native)), "SELECT * FROM \"a b\" WHERE d = '2004-05-17'");
}

}  // namespace
}  // namespace tavrin::test
