// Classifying stored queries and taking stored connection texts apart.
#include <gtest/gtest.h>

#include "desktop/db/AppContext.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/OdbcConnection.h"

namespace tavrin {
namespace {

TEST(ConnectTextTest, SelectAllFromOneTable) {
  // The two flags are the results expected for a second argument of false and true. With false, a
  // clause behind an unquoted table name rules the query out, as in Orders Where Id=1. With true,
  // that clause is accepted and a comma rules the query out instead.
  struct Case {
    const char* query;
    bool plain;
    bool plainForMySql;
  };
  const Case cases[] = {
      {"Select  *  From \"Customers\"", true, true},              // as composed for one table
      {"Select  *  From \"Customers\" Where \"Id\" = 1", true, true},
      {"select * from Orders", true, true},
      {"SELECT\t*\nFROM Orders", true, true},
      {"Select * from Orders Where Id=1", false, true},            // unquoted name then a clause
      {"Select * From Orders Order By Id", false, true},
      {"Select  *  From \"A\", \"B\"", false, false},              // a join
      {"Select * from A,B", true, false},  // no space: only the MySQL rule sees the comma
      {"Select * from \"Order Lines\"", true, true},               // quoted name with a space
      {"Select * from \"Unclosed", false, false},
      {"Select Id from Orders", false, false},
      {"Select *from Orders", true, true},
      {"Selec * from Orders", false, false},
      {"Select * frm Orders", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSelectAllFromOneTable(c.query, false), c.plain) << c.query;
    EXPECT_EQ(IsSelectAllFromOneTable(c.query, true), c.plainForMySql) << c.query;
  }
}

// The name comes back without its quotes or surrounding spaces; spaces inside the quotes belong to
// it. A query with no FROM gives an empty name.
TEST(ConnectTextTest, TableNameAfterFrom) {
  EXPECT_EQ(GetTableNameAfterFrom("Select  *  From \"Customers\""), "Customers");
  EXPECT_EQ(GetTableNameAfterFrom("select * from  Orders  "), "Orders");
  EXPECT_EQ(GetTableNameAfterFrom("Select * From \"Order Lines\""), "Order Lines");
  // The name keeps its own letter case; the keyword is found in any case.
  EXPECT_EQ(GetTableNameAfterFrom("select * fRoM MixedCase"), "MixedCase");
  EXPECT_EQ(GetTableNameAfterFrom("Select 1"), "");
}

TEST(ConnectTextTest, FilterClauses) {
  // Where, Group By and Having count as filters, Order By does not. The search works on plain
  // text, so the letters "where" inside "Somewhere" are found first and decide the result.
  struct Case {
    const char* query;
    bool filtered;
  };
  const Case cases[] = {
      {"Select  *  From \"Customers\" Where \"Id\" = 1", true},
      {"Select Kind, Count(*) From T Group By Kind", true},
      {"Select Kind From T Group By Kind having count(*) > 1", true},
      {"Select * From T having 1", true},
      {"Select * From \"Where\"", false},                 // the only WHERE is quoted
      {"Select * From \"Somewhere\" Where A = 1", false}, // the first WHERE hides the real one
      {"Select * From T", false},
      {"Select * From T Order By A", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasFilterClause(c.query), c.filtered) << c.query;
}

TEST(ConnectTextTest, ConnectTextParts) {
  // The function takes no password and leaves the PWD key empty, so the stored text cannot carry
  // one.
  const std::string access = MakeFileConnectText("TAVRINDSN", "/home/ann/db/a.mdb", "admin");
  EXPECT_EQ(access, "DSN=TAVRINDSN;DBQ=/home/ann/db/a.mdb;UID=admin;PWD=");
  // The extension is the last three characters of the DBQ value, not the text behind a dot.
  EXPECT_EQ(GetConnectExtension(access), "mdb");
  EXPECT_EQ(GetFileTypeFromExtension(GetConnectExtension(access)), 1);
  EXPECT_EQ(GetConnectDatabasePath(access), "/home/ann/db/a.mdb");
  EXPECT_EQ(GetConnectUser(access), "admin");
  EXPECT_EQ(GetConnectPassword(access), "");
  EXPECT_TRUE(UsesOwnDataSource(access));
  EXPECT_FALSE(IsOwnExcelDataSource(access));

  const std::string noUser = MakeFileConnectText("TAVRINDSN", "/data/book.xls", "");
  EXPECT_EQ(noUser, "DSN=TAVRINDSN;DBQ=/data/book.xls;UID=;PWD=");
  EXPECT_EQ(GetConnectUser(noUser), "");
  EXPECT_TRUE(IsOwnExcelDataSource(noUser));
  // This test is for a bare workbook path. The same file inside a key text is recognised by
  // IsOwnExcelDataSource instead.
  EXPECT_FALSE(IsWorkbookPathConnect(noUser));
  EXPECT_TRUE(IsWorkbookPathConnect("/data/book.xls"));

  // A named data source carries no keys.
  const std::string named = "Sales";
  EXPECT_EQ(GetConnectExtension(named), "");
  EXPECT_EQ(GetConnectDatabasePath(named), "");
  EXPECT_EQ(GetConnectUser(named), "");
  EXPECT_EQ(GetConnectPassword(named), "");
  // An empty extension falls through to 10, the type given to whatever is not recognised.
  EXPECT_EQ(GetFileTypeFromExtension(GetConnectExtension(named)), 10);
  EXPECT_FALSE(UsesOwnDataSource(named));

  // A folder source: the last three characters of the folder.
  const std::string folder = MakeFileConnectText("TAVRINDSN", "/data/tables", "");
  EXPECT_EQ(GetConnectExtension(folder), "les");
  EXPECT_EQ(GetFileTypeFromExtension(GetConnectExtension(folder)), 10);
  // The reader returns a password when a text does carry one, even though MakeFileConnectText
  // leaves the key empty.
  EXPECT_EQ(GetConnectPassword("DSN=x;DBQ=y;UID=z;PWD=secret"), "secret");
}

TEST(ConnectTextTest, FileTypesAndFolders) {
  struct Case {
    const char* extension;
    uint8_t fileType;
  };
  // Letter case does not matter, but the whole extension must match: "xlsx" is not taken for
  // "xls", and "md" is not taken for "mdb".
  for (const Case& c : {Case{"mdb", 1}, Case{"XLS", 2}, Case{"Dbf", 3}, Case{"txt", 4}, Case{"CSV", 5},
                        Case{"xlsx", 10}, Case{"", 10}, Case{"md", 10}}) {
    EXPECT_EQ(GetFileTypeFromExtension(c.extension), c.fileType) << c.extension;
  }
  EXPECT_EQ(GetFolderOfPath("/home/ann/data/a.dbf"), "/home/ann/data");
  // A file directly below the root keeps the slash as its folder; cutting it off would leave an
  // empty text, which is the answer for a bare file name.
  EXPECT_EQ(GetFolderOfPath("/a.dbf"), "/");
  EXPECT_EQ(GetFolderOfPath("a.dbf"), "");
  EXPECT_EQ(GetFolderOfPath("relative/a.csv"), "relative");
}

TEST(ConnectTextTest, DbaseSourceIsTheContextFlag) {
  // A new context has the flag cleared, so the source counts as dBase only once the flag has been
  // set.
  CAppContext context;
  EXPECT_FALSE(IsDbaseSource(context));
  context.sourceIsDbase = 1;
  EXPECT_TRUE(IsDbaseSource(context));
}

}  // namespace
}  // namespace tavrin
