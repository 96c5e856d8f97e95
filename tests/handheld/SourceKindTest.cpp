// How the source kind follows from the query and the kind of source.
#include <gtest/gtest.h>

#include "desktop/handheld/SourceKind.h"

namespace tavrin {
namespace {

TEST(SourceKindTest, KindByQueryAndSource) {
  struct Case {
    const char* name;
    SourceKindInputs inputs;
    uint16_t kind;
  };
  // Unless a case changes it, the connect text is that of our data source on an .mdb file.
  auto inputs = [](const char* query) {
    SourceKindInputs in;
    in.query = query;
    in.connectText = "DSN=TAVRINDSN;DBQ=/data/a.mdb;UID=;PWD=";
    return in;
  };
  // A join gives 2, a Where or Group By clause 3 and a plain Select * 4. A word inside quotes does
  // not count as a clause.
  std::vector<Case> cases = {
      {"plain", inputs("Select  *  From \"Orders\""), 4},
      {"where behind quoted name", inputs("Select  *  From \"Orders\" Where \"Id\" = 1"), 3},
      {"join", inputs("Select  *  From \"A\", \"B\""), 2},
      {"column list", inputs("Select  \"Id\"  From \"Orders\""), 0},
      {"group by", inputs("Select Id, Count(Id) From Orders Group By Id"), 3},
      {"where only inside quotes", inputs("Select Id From \"Where\""), 0},
  };
  {
    // By itself this column list would give 0, so the 4 comes from the workbook flag.
    SourceKindInputs in = inputs("Select Id From Orders");
    in.sourceIsExcel = true;
    cases.push_back({"workbook through the spreadsheet program", in, 4});
  }
  {
    SourceKindInputs in = inputs("Select * from Orders");
    in.connectText = "Visual FoxPro Tables";
    in.isFoxProDataSource = true;
    cases.push_back({"FoxPro data source", in, 6});
  }
  {
    // No flag is set here, so the 5 has to come from the connect text and the query.
    SourceKindInputs in = inputs("Select * from [Sheet1$]");
    in.connectText = "DSN=TAVRINDSN;DBQ=/data/book.xls;UID=;PWD=";
    cases.push_back({"workbook through our data source", in, 5});
  }
  {
    SourceKindInputs in = inputs("Select  *  From \"CUSTOMER\"");
    in.connectText = "DSN=TAVRINDSN;DBQ=/data;UID=;PWD=";
    in.sourceIsDbase = true;
    cases.push_back({"dBase folder", in, 7});
  }
  {
    // The query is that of the plain case, so the unsupported column outweighs the 4 it would
    // give.
    SourceKindInputs in = inputs("Select  *  From \"Orders\"");
    in.hasUnsupportedColumn = true;
    cases.push_back({"unsupported column", in, 1});
  }
  {
    SourceKindInputs in = inputs("Select  *  From orders where id = 1");
    in.connectText = "TavrinMySQL";
    in.sourceIsMySql = true;
    cases.push_back({"MySQL unquoted name with a clause", in, 3});
  }
  {
    // Order By does not count as Where does: this stays at 4, while the case above gives 3.
    SourceKindInputs in = inputs("Select * From Orders Order By Id");
    in.sourceIsMySql = true;
    in.connectText = "TavrinMySQL";
    cases.push_back({"MySQL unquoted name with an order", in, 4});
  }
  for (const Case& c : cases) EXPECT_EQ(DetermineSourceKind(c.inputs), c.kind) << c.name;
}

}  // namespace
}  // namespace tavrin
