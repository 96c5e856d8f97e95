// The query text composed from ticked tables and fields, conditions and sort
// keys, with its exact spacing.
#include <gtest/gtest.h>

#include "desktop/db/ConnectText.h"
#include "desktop/db/QueryComposition.h"

namespace tavrin {
namespace {

// Pins down, character by character, the text built by the query composition functions, together
// with the packed codes and quoting rules that feed it. Conditions and sort keys are packed into
// 32-bit values whose field numbers index a list of query names, and ComposeQuery joins table
// choices, field choices and conditions into one statement. A NameQuoting value decides how names
// are written, and DecideSourceDialect derives that value from a driver's answers. No database is
// needed, since the tests compare strings and codes.
TEST(QueryCompositionTest, PackedForms) {
  const FilterCondition condition = FilterCondition::Make(1, 5, -2);
  // The low byte holds the conjunction 1, the next byte the comparison 5, and the upper 16 bits
  // the field, where -2 becomes 0xFFFE. Field() has to restore the sign when reading it back.
  EXPECT_EQ(condition.packed, 0xFFFE0501u);
  EXPECT_EQ(condition.Conjunction(), 1);
  EXPECT_EQ(condition.Comparison(), 5);
  EXPECT_EQ(condition.Field(), -2);
  const SortKey key = SortKey::Make(1, 3);
  EXPECT_EQ(key.packed, 0x00030001u);
  EXPECT_EQ(key.Field(), 3);
  // Valid conjunction codes are 0 (AND) and 1 (OR), and comparisons run from 0 to 5; the first
  // code past either range gives empty text.
  EXPECT_EQ(ConjunctionText(2), "");
  EXPECT_EQ(ComparisonText(6), "");
}

constexpr NameQuoting kDouble{'"'};
constexpr NameQuoting kBack{'`'};
// Zero, not a blank, stands for a source without a quote character.
constexpr NameQuoting kNone{0};

TEST(QueryCompositionTest, SelectLists) {
  const std::vector<TableChoice> one = {{"Customers", true}, {"Orders", false}};
  const QueryConditions none;
  EXPECT_EQ(ComposeQuery(one, {}, {}, none, kDouble), "Select  *  From \"Customers\"");
  EXPECT_TRUE(IsSelectAllFromOneTable(ComposeQuery(one, {}, {}, none, kDouble), false));
  EXPECT_EQ(GetTableNameAfterFrom(ComposeQuery(one, {}, {}, none, kDouble)), "Customers");

  // Field names arrive already quoted and are copied as they are, while table names arrive bare
  // and are quoted during composition.
  const std::vector<FieldChoice> fields = {{"\"Id\"", true}, {"\"Name\"", false}, {"\"City\"", true}};
  EXPECT_EQ(ComposeQuery(one, fields, {}, none, kDouble), "Select  \"Id\" ,  \"City\"  From \"Customers\"");
  // Ticking all known fields collapses the list to a star, also when two tables are chosen.
  const std::vector<FieldChoice> allTicked = {{"\"Id\"", true}, {"\"Name\"", true}};
  const std::vector<TableChoice> two = {{"Customers", true}, {"Orders", true}};
  EXPECT_EQ(ComposeQuery(two, allTicked, {}, none, kDouble), "Select  *  From \"Customers\", \"Orders\"");
  const std::vector<FieldChoice> unticked = {{"\"Id\"", false}};
  // Known fields with none ticked leave the list empty, unlike an empty field vector, which gives
  // the star.
  EXPECT_EQ(ComposeQuery(one, unticked, {}, none, kDouble), "Select  From \"Customers\"");
  // A source whose driver quotes with the back quote.
  EXPECT_EQ(ComposeQuery(two, {{"`Customers`.`Id`", true}, {"`Orders`.`Id`", false}}, {}, none, kBack),
            "Select  `Customers`.`Id`  From `Customers`, `Orders`");
  // A query of the MySQL family is still one of all fields of one table.
  EXPECT_TRUE(IsSelectAllFromOneTable(ComposeQuery(one, {}, {}, none, kBack), true));
  // ComposeTableQuery has its own form, with single spaces and a lower-case "from", so its text
  // differs from ComposeQuery's for the same table.
  EXPECT_EQ(ComposeTableQuery({"group", "a b"}, kBack), "Select * from `group`, `a b`");
  EXPECT_EQ(ComposeTableQuery({"dq\"x"}, kDouble), "Select * from \"dq\"\"x\"");
}

TEST(QueryCompositionTest, NamesAreQuotedWithTheSourcesQuoteDoubledInside) {
  struct Case {
    NameQuoting quoting;
    const char* name;
    const char* quoted;
  };
  for (const Case& c : std::vector<Case>{{kDouble, "F", "\"F\""},
                                         {kDouble, "dq\"x", "\"dq\"\"x\""},
                                         {kDouble, "\"", "\"\"\"\""},
                                         {kDouble, "back`q", "\"back`q\""},
                                         {kBack, "select", "`select`"},
                                         {kBack, "odd `name", "`odd ``name`"},
                                         {kBack, "dq\"x", "`dq\"x`"},
                                         {kBack, "", "``"},
                                         // No quote: plain names bare, others in double quotes.
                                         {kNone, "Orders_1$", "Orders_1$"},
                                         {kNone, "x; DROP TABLE y", "\"x; DROP TABLE y\""},
                                         {kNone, "a\"b", "\"a\"\"b\""}}) {
    EXPECT_EQ(c.quoting.Quote(c.name), c.quoted) << c.name;
  }
  // A third argument of 2 qualifies the field with its table, and 1 leaves the field alone; both
  // parts are quoted separately.
  EXPECT_EQ(FieldQueryName("T", "F", 2, kDouble), "\"T\".\"F\"");
  EXPECT_EQ(FieldQueryName("T", "F", 1, kDouble), "\"F\"");
  EXPECT_EQ(FieldQueryName("group", "select", 2, kBack), "`group`.`select`");
  EXPECT_EQ(FieldQueryName("T", "F", 1, kNone), "F");
}

// Quote and family are decided apart. A one-character answer becomes the quote, a blank means no
// quote, and an answer such as [] falls back to the double quote.
TEST(QueryCompositionTest, TheDriversAnswersDecideQuoteAndFamily) {
  struct Case {
    DialectFacts facts;
    char quote;
    bool mysql;
  };
  using S = std::optional<std::string>;
  for (const Case& c : std::vector<Case>{
           {{S("`"), S("MariaDB"), false}, '`', true},
           {{S("`"), S("MySQL"), true}, '`', true},
           {{S("\""), S("PostgreSQL"), false}, '"', false},
           {{S("\""), S("SQLite"), false}, '"', false},
           // The DBMS name holds over a description naming MySQL.
           {{S("\""), S("SQLite"), true}, '"', false},
           {{S(" "), S("Desktop"), false}, 0, false},
           // No DBMS name: the back quote, or else the description, tells.
           {{S("`"), std::nullopt, false}, '`', true},
           {{S("\""), std::nullopt, true}, '"', true},
           // A driver that answers nothing: the description rule of old.
           {{std::nullopt, std::nullopt, true}, 0, true},
           {{std::nullopt, std::nullopt, false}, '"', false},
           {{S("[]"), S("x"), false}, '"', false},
       }) {
    const SourceDialect dialect = DecideSourceDialect(c.facts);
    // A dash marks an answer the driver did not give, so that a failing row can be recognised.
    const std::string what = c.facts.identifierQuote.value_or("-") + " " + c.facts.dbmsName.value_or("-");
    EXPECT_EQ(dialect.quoting.quote, c.quote) << what;
    EXPECT_EQ(dialect.mysqlFamily, c.mysql) << what;
  }
}

TEST(QueryCompositionTest, WhereAndOrderBy) {
  const std::vector<std::string> names = {"\"A\"", "\"B\""};
  QueryConditions conditions;
  // A condition's conjunction joins it to the one before, so the code on the first condition is
  // not written: both carry 1 here, yet OR appears once.
  conditions.conditions = {FilterCondition::Make(1, 0, 0), FilterCondition::Make(1, 1, 1)};
  conditions.values = {"1", "2"};
  std::string query = "Select  *  From \"T\"";
  AppendWhereAndOrder(query, names, conditions);
  EXPECT_EQ(query, "Select  *  From \"T\" Where \"A\" = 1 OR \"B\" <> 2");

  conditions.conditions = {FilterCondition::Make(0, 4, 1), FilterCondition::Make(0, 2, 0),
                           FilterCondition::Make(0, 5, 0)};
  // Values pair with conditions by position and are written as given, so a text value must bring
  // its own quotes.
  conditions.values = {"'x y'", "3", "4"};
  // Order code 0 sorts ascending and the nonzero 7 descending; the second argument is the field
  // index.
  conditions.sortKeys = {SortKey::Make(0, 0), SortKey::Make(7, 1)};
  query.clear();
  AppendWhereAndOrder(query, names, conditions);
  EXPECT_EQ(query, " Where \"B\" <= 'x y' AND \"A\" < 3 AND \"A\" >= 4 Order By \"A\" ASC,\"B\" DESC");

  // Codes and indexes outside the tables give empty text, not a crash.
  conditions.conditions = {FilterCondition::Make(0, 9, 5), FilterCondition::Make(4, 3, -1)};
  // One value for two conditions: the second condition gets empty text after its comparison.
  conditions.values = {"1"};
  conditions.sortKeys = {SortKey::Make(0, 40)};
  query.clear();
  AppendWhereAndOrder(query, names, conditions);
  EXPECT_EQ(query, " Where   1   >  Order By  ASC");
}

}  // namespace
}  // namespace tavrin
