#pragma once
// The query text the main window and the command line compose from the
// ticked tables and fields, the filter conditions and the sort keys. The
// spacing is part of the stored query text (the parser of stored queries
// accepts exactly this form).
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/NameQuoting.h"

namespace tavrin {

class COdbcConnection;

// One filter condition, packed as the filter dialog keeps it: byte 0 the
// conjunction with the previous condition (0 AND, 1 OR), byte 1 the
// comparison (0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=), bytes 2-3 the signed 16-bit
// index into the field names.
struct FilterCondition {
  uint32_t packed = 0;

  static FilterCondition Make(uint8_t conjunction, uint8_t comparison, int16_t field) {
    return {static_cast<uint32_t>(conjunction) | (static_cast<uint32_t>(comparison) << 8) |
            (static_cast<uint32_t>(static_cast<uint16_t>(field)) << 16)};
  }
  uint8_t Conjunction() const { return static_cast<uint8_t>(packed); }
  uint8_t Comparison() const { return static_cast<uint8_t>(packed >> 8); }
  int16_t Field() const { return static_cast<int16_t>(packed >> 16); }
};

// One sort key, packed: byte 0 the direction (0 ASC, anything else DESC),
// byte 1 zero, bytes 2-3 the signed 16-bit index into the field names.
struct SortKey {
  uint32_t packed = 0;

  static SortKey Make(uint8_t direction, int16_t field) {
    return {static_cast<uint32_t>(direction) | (static_cast<uint32_t>(static_cast<uint16_t>(field)) << 16)};
  }
  uint8_t Direction() const { return static_cast<uint8_t>(packed); }
  int16_t Field() const { return static_cast<int16_t>(packed >> 16); }
};
static_assert(sizeof(FilterCondition) == 4 && sizeof(SortKey) == 4);

// A row of the table list or of the field list.
struct TableChoice {
  std::string name;
  bool ticked = false;
};
struct FieldChoice {
  std::string queryName;  // as FieldQueryName made it
  bool ticked = false;
};

// The filter and order lists; values[i] belongs to conditions[i].
struct QueryConditions {
  std::vector<FilterCondition> conditions;
  std::vector<std::string> values;
  std::vector<SortKey> sortKeys;
};

// "AND"/"OR"; empty for another code.
std::string ConjunctionText(uint8_t code);
// "=", "<>", "<", ">", "<=", ">="; empty for another code.
std::string ComparisonText(uint8_t code);

// How names of the connected source are quoted: the driver's identifier
// quote (GetDialect of the connection); double quotes while not connected.
NameQuoting NameQuotingOf(const COdbcConnection& connection);

// The name of a field as it goes into the query: "T"."F" when more than one
// table is ticked, "F" otherwise (q standing for the source's quote).
std::string FieldQueryName(const std::string& table, const std::string& column, int tickedTableCount,
                           const NameQuoting& quoting);

// "Select * from " and the ticked tables, quoted, separated by ", ": the
// query that ticking tables gives before any field is unticked.
std::string ComposeTableQuery(const std::vector<std::string>& tickedTables, const NameQuoting& quoting);

// The whole query: "Select ", the select list (" * " when there are no
// field rows or all are ticked), the FROM list of the ticked tables, then
// the WHERE and ORDER BY clauses.
std::string ComposeQuery(const std::vector<TableChoice>& tables, const std::vector<FieldChoice>& fields,
                         const std::vector<std::string>& fieldNames, const QueryConditions& conditions,
                         const NameQuoting& quoting);

// Appends " Where ..." for the conditions and " Order By ..." for the sort
// keys. Values go in exactly as the user typed them. A field index outside
// fieldNames contributes empty text.
void AppendWhereAndOrder(std::string& query, const std::vector<std::string>& fieldNames,
                         const QueryConditions& conditions);

}  // namespace tavrin
