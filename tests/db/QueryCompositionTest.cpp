// The query text composed from ticked tables and fields, conditions and sort
// keys, with its exact spacing.
#include <gtest/gtest.h>

#include "desktop/db/ConnectText.h"
#include "desktop/db/QueryComposition.h"

namespace tavrin {
namespace {

TEST(QueryCompositionTest, PackedForms) {
  const FilterCondition condition = FilterCondition::Make(1, 5, -2);
  EXPECT_EQ(condition.packed, 0xFFFE0501u);
  EXPECT_EQ(condition.Conjunction(), 1);
  EXPECT_EQ(condition.Comparison(), 5);
  EXPECT_EQ(condition.Field(), -2);
  const SortKey key = SortKey::Make(1, 3);
  EXPECT_EQ(key.packed, 0x00030001u);
  EXPECT_EQ(key.Field(), 3);
  EXPECT_EQ(ConjunctionText(2), "");
  EXPECT_EQ(ComparisonText(6), "");
}

TEST(QueryCompositionTest, SelectLists) {
  const std::vector<TableChoice> one = {{"Customers", true}, {"Orders", false}};
  const QueryConditions none;
  EXPECT_EQ(ComposeQuery(one, {}, {}, none, true), "Select  *  From \"Customers\"");
  EXPECT_TRUE(IsSelectAllFromOneTable(ComposeQuery(one, {}, {}, none, true), false));
  EXPECT_EQ(GetTableNameAfterFrom(ComposeQuery(one, {}, {}, none, true)), "Customers");

  const std::vector<FieldChoice> fields = {{"\"Id\"", true}, {"\"Name\"", false}, {"\"City\"", true}};
  EXPECT_EQ(ComposeQuery(one, fields, {}, none, true), "Select  \"Id\" ,  \"City\"  From \"Customers\"");
  const std::vector<FieldChoice> allTicked = {{"\"Id\"", true}, {"\"Name\"", true}};
  const std::vector<TableChoice> two = {{"Customers", true}, {"Orders", true}};
  EXPECT_EQ(ComposeQuery(two, allTicked, {}, none, true), "Select  *  From \"Customers\", \"Orders\"");
  const std::vector<FieldChoice> unticked = {{"\"Id\"", false}};
  EXPECT_EQ(ComposeQuery(one, unticked, {}, none, true), "Select  From \"Customers\"");
  // A MySQL source: nothing quoted.
  EXPECT_EQ(ComposeQuery(two, {{"Customers.Id", true}, {"Orders.Id", false}}, {}, none, false),
            "Select  Customers.Id  From Customers, Orders");
}

TEST(QueryCompositionTest, FieldQueryNames) {
  EXPECT_EQ(FieldQueryName("T", "F", 2, true), "\"T\".\"F\"");
  EXPECT_EQ(FieldQueryName("T", "F", 1, true), "\"F\"");
  EXPECT_EQ(FieldQueryName("T", "F", 2, false), "T.F");
  EXPECT_EQ(FieldQueryName("T", "F", 1, false), "F");
}

TEST(QueryCompositionTest, WhereAndOrderBy) {
  const std::vector<std::string> names = {"\"A\"", "\"B\""};
  QueryConditions conditions;
  conditions.conditions = {FilterCondition::Make(1, 0, 0), FilterCondition::Make(1, 1, 1)};
  conditions.values = {"1", "2"};
  std::string query = "Select  *  From \"T\"";
  AppendWhereAndOrder(query, names, conditions);
  EXPECT_EQ(query, "Select  *  From \"T\" Where \"A\" = 1 OR \"B\" <> 2");

  conditions.conditions = {FilterCondition::Make(0, 4, 1), FilterCondition::Make(0, 2, 0),
                           FilterCondition::Make(0, 5, 0)};
  conditions.values = {"'x y'", "3", "4"};
  conditions.sortKeys = {SortKey::Make(0, 0), SortKey::Make(7, 1)};
  query.clear();
  AppendWhereAndOrder(query, names, conditions);
  EXPECT_EQ(query, " Where \"B\" <= 'x y' AND \"A\" < 3 AND \"A\" >= 4 Order By \"A\" ASC,\"B\" DESC");

  // Codes and indexes outside the tables give empty text, not a crash.
  conditions.conditions = {FilterCondition::Make(0, 9, 5), FilterCondition::Make(4, 3, -1)};
  conditions.values = {"1"};
  conditions.sortKeys = {SortKey::Make(0, 40)};
  query.clear();
  AppendWhereAndOrder(query, names, conditions);
  EXPECT_EQ(query, " Where   1   >  Order By  ASC");
}

}  // namespace
}  // namespace tavrin
