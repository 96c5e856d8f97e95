/*
 * Builds the SQL text of a query from ticked tables and fields, conditions and sort keys.
 * ComposeTableQuery gives the plain form with all columns, ComposeQuery the full one, and
 * AppendWhereAndOrder finishes the latter or extends a text the caller already has. Table names
 * are quoted here, while the names in fields and fieldNames go in as they come and have to be in
 * query form already, as FieldQueryName makes them.
 */
#include "desktop/db/QueryComposition.h"

#include "desktop/db/OdbcConnection.h"

namespace tavrin {
namespace {

// Returns a reference, so the empty answer has to outlive the call and is static.
const std::string& FieldName(const std::vector<std::string>& fieldNames, int16_t index) {
  static const std::string kNone;
  if (index < 0 || static_cast<size_t>(index) >= fieldNames.size()) return kNone;
  return fieldNames[static_cast<size_t>(index)];
}

}  // namespace

std::string ConjunctionText(uint8_t code) {
  switch (code) {
    case 0:
      return "AND";
    case 1:
      return "OR";
    default:
      return std::string();
  }
}

std::string ComparisonText(uint8_t code) {
  static const char* const kTexts[] = {"=", "<>", "<", ">", "<=", ">="};
  return code < 6 ? kTexts[code] : std::string();
}

NameQuoting NameQuotingOf(const COdbcConnection& connection) {
  return connection.IsConnected() ? connection.GetDialect().quoting : NameQuoting();
}

std::string FieldQueryName(const std::string& table, const std::string& column, int tickedTableCount,
                           const NameQuoting& quoting) {
  std::string name;
  if (tickedTableCount > 1) name.append(quoting.Quote(table)).append(".");
  name.append(quoting.Quote(column));
  return name;
}

std::string ComposeTableQuery(const std::vector<std::string>& tickedTables, const NameQuoting& quoting) {
  std::string query = "Select * from ";
  for (size_t i = 0; i < tickedTables.size(); ++i) {
    if (i > 0) query += ", ";
    query += quoting.Quote(tickedTables[i]);
  }
  return query;
}

std::string ComposeQuery(const std::vector<TableChoice>& tables, const std::vector<FieldChoice>& fields,
                         const std::vector<std::string>& fieldNames, const QueryConditions& conditions,
                         const NameQuoting& quoting) {
  // The spaces double up where the parts meet: with "A" ticked out of two fields of table "T", the
  // text is Select, two spaces, "A", two spaces, From "T".
  std::string query = "Select ";
  bool allTicked = true;
  for (const FieldChoice& field : fields) allTicked = allTicked && field.ticked;
  if (fields.empty() || allTicked) {
    query += " * ";
  } else {
    bool first = true;
    for (const FieldChoice& field : fields) {
      if (!field.ticked) continue;
      if (!first) query += ", ";
      query.append(" ").append(field.queryName).append(" ");
      first = false;
    }
  }
  bool firstTable = true;
  for (const TableChoice& table : tables) {
    if (!table.ticked) continue;
    query += firstTable ? " From " : ", ";
    query += quoting.Quote(table.name);
    firstTable = false;
  }
  AppendWhereAndOrder(query, fieldNames, conditions);
  return query;
}

void AppendWhereAndOrder(std::string& query, const std::vector<std::string>& fieldNames,
                         const QueryConditions& conditions) {
  if (!conditions.conditions.empty()) {
    query += " Where ";
    for (size_t i = 0; i < conditions.conditions.size(); ++i) {
      const FilterCondition condition = conditions.conditions[i];
      // The conjunction of the first condition is not used. No brackets are added, so AND binds
      // before OR as usual in SQL. Two conditions give, for example, Where "A" >= 5 OR "B" = 2.
      if (i > 0) query.append(" ").append(ConjunctionText(condition.Conjunction())).append(" ");
      query.append(FieldName(fieldNames, condition.Field())).append(" ");
      query.append(ComparisonText(condition.Comparison())).append(" ");
      if (i < conditions.values.size()) query += conditions.values[i];
    }
  }
  if (!conditions.sortKeys.empty()) {
    query += " Order By ";
    for (size_t i = 0; i < conditions.sortKeys.size(); ++i) {
      const SortKey key = conditions.sortKeys[i];
      // A comma without a space, unlike the other lists: Order By "A" ASC,"B" DESC.
      if (i > 0) query += ",";
      query.append(FieldName(fieldNames, key.Field())).append(key.Direction() == 0 ? " ASC" : " DESC");
    }
  }
}

}  // namespace tavrin
