// Catalog functions: tables, columns, type information.
#include <algorithm>
#include <cctype>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/OdbcHandles.h"

namespace tavrin {
// Each catalog function calls this once its rows are in stmt->result; only the error return of
// SQLColumns skips it.
void OpenDriverResult(OdbcStatement* stmt);
}

using namespace tavrin;

namespace {

// Search pattern with % and _ and the escape character backslash, compared
// case-insensitively. An empty pattern matches everything.
bool Matches(const std::string& pattern, const std::string& name, std::size_t p = 0, std::size_t n = 0) {
  // Only the caller's whole pattern can be empty here, because the recursion passes the same
  // string with a new position.
  if (pattern.empty()) return true;
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '%') {
      // Lets % stand for every possible length, none included, by matching the rest of the pattern
      // from each position k. For "a%c" and "abc", k = 1 fails on 'b' and k = 2 succeeds. Going up
      // to k == name.size() lets a % at the end match.
      for (std::size_t k = n; k <= name.size(); ++k)
        if (Matches(pattern, name, p + 1, k)) return true;
      return false;
    }
    // Whatever follows in the loop uses up one character of the name, so this test must come
    // before name[n] is read.
    if (n >= name.size()) return false;
    // A backslash makes the next character literal: "A\_B" matches A_B but not AXB. As the last
    // character of the pattern it has nothing to escape and is compared as itself.
    if (c == '\\' && p + 1 < pattern.size()) c = pattern[++p];
    else if (c == '_') {
      ++p;
      ++n;
      continue;
    }
    // The casts are needed because tolower is undefined for negative values, which a plain char
    // above 127 can have.
    if (std::tolower(static_cast<unsigned char>(c)) != std::tolower(static_cast<unsigned char>(name[n]))) return false;
    ++p;
    ++n;
  }
  // The pattern is used up, so the name must be too: "TAB" does not match "TABLE".
  return n == name.size();
}

// Builds a result column from a declared type such as "VARCHAR(128)", read by the same parser that
// SQLColumns uses for the columns of real tables.
ResultColumn Col(const char* name, const char* declared) {
  ResultColumn c;
  c.name = name;
  c.type = ParseDeclaredType(declared);
  return c;
}

CellValue Text(const std::string& s) {
  CellValue v;
  v.SetText(s);
  return v;
}
CellValue Int(std::int64_t i) {
  CellValue v;
  v.SetInteger(i);
  return v;
}
CellValue Null() { return CellValue(); }

// Begins every catalog result: the statement is unprepared and earlier rows are cleared before the
// new columns are set, so a reused handle starts empty. Rows added afterwards must give their
// cells in the order of these columns.
void StartResult(OdbcStatement* stmt, std::vector<ResultColumn> columns) {
  Unprepare(stmt);
  stmt->result.Clear();
  stmt->result.SetColumns(std::move(columns));
}

// Splits SQLTables' comma-separated type list into upper-case names without quotes or spaces:
// "'Table', view" gives TABLE and VIEW. Blank items are dropped, so an empty list gives an empty
// vector, which SQLTables takes as no filter.
std::vector<std::string> TypeList(const std::string& types) {
  std::vector<std::string> out;
  std::string current;
  // The added comma closes the last item, which would otherwise stay in `current` and be lost.
  for (char c : types + ",") {
    if (c == ',') {
      std::string t;
      for (char k : current)
        if (k != '\'' && k != ' ') t += static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
      // Keep the space inside "SYSTEM TABLE".
      if (t == "SYSTEMTABLE") t = "SYSTEM TABLE";
      if (!t.empty()) out.push_back(t);
      current.clear();
    } else {
      current += c;
    }
  }
  return out;
}

// One row of the SQLGetTypeInfo result. Some values mean NULL there: nullptr in prefix or params,
// -1 in unsignedAttr, minScale or maxScale, and 0 in radix.
struct TypeRow {
  const char* name;
  short type;
  std::int64_t size;
  const char* prefix;
  const char* params;
  short searchable;
  short unsignedAttr;
  short minScale, maxScale;
  short radix;
};

// Kept in ascending order of type code, from SQL_BIT (-7) to SQL_TYPE_TIMESTAMP (93).
// SQLGetTypeInfo returns the rows as they stand here, and ODBC wants that result ordered by
// DATA_TYPE, so a new type must go in its place.
const TypeRow kTypes[] = {
    {"BIT", SQL_BIT, 1, nullptr, nullptr, SQL_PRED_BASIC, 1, 0, 0, 0},
    {"TINYINT", SQL_TINYINT, 3, nullptr, nullptr, SQL_PRED_BASIC, 1, 0, 0, 10},
    {"BIGINT", SQL_BIGINT, 19, nullptr, nullptr, SQL_PRED_BASIC, 0, 0, 0, 10},
    {"LONGVARBINARY", SQL_LONGVARBINARY, 1073741823, "0x", nullptr, SQL_PRED_NONE, -1, -1, -1, 0},
    {"VARBINARY", SQL_VARBINARY, 255, "0x", "max length", SQL_PRED_BASIC, -1, -1, -1, 0},
    {"LONGVARCHAR", SQL_LONGVARCHAR, 1073741823, "'", nullptr, SQL_PRED_CHAR, -1, -1, -1, 0},
    {"CHAR", SQL_CHAR, 255, "'", "length", SQL_PRED_SEARCHABLE, -1, -1, -1, 0},
    {"NUMERIC", SQL_NUMERIC, 28, nullptr, "precision,scale", SQL_PRED_BASIC, 0, 0, 28, 10},
    {"INTEGER", SQL_INTEGER, 10, nullptr, nullptr, SQL_PRED_BASIC, 0, 0, 0, 10},
    {"SMALLINT", SQL_SMALLINT, 5, nullptr, nullptr, SQL_PRED_BASIC, 0, 0, 0, 10},
    {"REAL", SQL_REAL, 7, nullptr, nullptr, SQL_PRED_BASIC, 0, -1, -1, 2},
    {"DOUBLE", SQL_DOUBLE, 15, nullptr, nullptr, SQL_PRED_BASIC, 0, -1, -1, 2},
    {"VARCHAR", SQL_VARCHAR, 255, "'", "max length", SQL_PRED_SEARCHABLE, -1, -1, -1, 0},
    {"DATE", SQL_TYPE_DATE, 10, "'", nullptr, SQL_PRED_BASIC, -1, -1, -1, 0},
    {"TIME", SQL_TYPE_TIME, 8, "'", nullptr, SQL_PRED_BASIC, -1, -1, -1, 0},
    {"TIMESTAMP", SQL_TYPE_TIMESTAMP, 19, "'", nullptr, SQL_PRED_BASIC, -1, 0, 0, 0},
};

}  // namespace

extern "C" {

// Answers three kinds of call: a list of the table types, a list of catalogs or schemas (which has
// no rows), or the tables that fit the name pattern and type list. All three share the same five
// columns.
SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                            SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* TableType,
                            SQLSMALLINT NameLength4) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  std::string catalog = InText(CatalogName, NameLength1);
  std::string schema = InText(SchemaName, NameLength2);
  std::string table = InText(TableName, NameLength3);
  std::string types = InText(TableType, NameLength4);
  StartResult(stmt, {Col("TABLE_CAT", "VARCHAR(128)"), Col("TABLE_SCHEM", "VARCHAR(128)"), Col("TABLE_NAME", "VARCHAR(128)"),
                     Col("TABLE_TYPE", "VARCHAR(128)"), Col("REMARKS", "VARCHAR(254)")});
  const auto& tables = stmt->conn->engine->Provider().GetTables();
  // ODBC's special call for listing table types: "%" as the type and empty strings for the rest.
  // Only TABLE_TYPE is filled in, once for each distinct type.
  if (types == "%" && catalog.empty() && schema.empty() && table.empty()) {
    std::vector<std::string> seen;
    for (const auto& t : tables)
      if (std::find(seen.begin(), seen.end(), t.tableType) == seen.end()) seen.push_back(t.tableType);
    // TABLE is offered even when the data source has no table of that type, for example an empty
    // folder.
    if (std::find(seen.begin(), seen.end(), "TABLE") == seen.end()) seen.push_back("TABLE");
    std::sort(seen.begin(), seen.end());
    for (const auto& t : seen) stmt->result.AddRow({Null(), Null(), Null(), Text(t), Null()});
  } else if ((catalog == "%" && schema.empty() && table.empty()) || (schema == "%" && catalog.empty() && table.empty())) {
    // No catalogs and no schemas.
  } else {
    std::vector<std::string> wanted = TypeList(types);
    // Pointers into the provider's own list, so sorting moves no entries and leaves the provider's
    // order alone. They hold only while that list is unchanged.
    std::vector<const TableEntry*> rows;
    for (const auto& t : tables) {
      if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), t.tableType) == wanted.end()) continue;
      if (!Matches(table, t.name)) continue;
      rows.push_back(&t);
    }
    // ODBC orders this result by table type and then name. The names are compared in lower case,
    // so "alpha" comes before "Beta".
    std::sort(rows.begin(), rows.end(), [](const TableEntry* a, const TableEntry* b) {
      return a->tableType != b->tableType ? a->tableType < b->tableType : AsciiLower(a->name) < AsciiLower(b->name);
    });
    // A table that cannot be changed says why in its remarks.
    for (const TableEntry* t : rows)
      stmt->result.AddRow({Null(), Null(), Text(t->name), Text(t->tableType),
                           t->readOnlyReason.empty() ? Null() : Text("read-only: " + t->readOnlyReason)});
  }
  OpenDriverResult(stmt);
  // Tables the list leaves out (links to other files) are named in a warning.
  std::string notice = stmt->conn->engine->Provider().Notice();
  if (notice.empty()) return SQL_SUCCESS;
  // 01000 is ODBC's general warning: the call has succeeded and the rows can be fetched, and the
  // caller finds the notice in the diagnostics.
  stmt->Error("01000", notice);
  return SQL_SUCCESS_WITH_INFO;
}

// What may be done with each table: SELECT always; DELETE, INSERT and
// UPDATE where the table's file can be written.
SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* TableName,
                                     SQLSMALLINT NameLength3) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  std::string table = InText(TableName, NameLength3);
  StartResult(stmt, {Col("TABLE_CAT", "VARCHAR(128)"), Col("TABLE_SCHEM", "VARCHAR(128)"), Col("TABLE_NAME", "VARCHAR(128)"),
                     Col("GRANTOR", "VARCHAR(128)"), Col("GRANTEE", "VARCHAR(128)"), Col("PRIVILEGE", "VARCHAR(128)"),
                     Col("IS_GRANTABLE", "VARCHAR(3)")});
  // Takes the tables that fit the name pattern; an empty name takes them all, and one that fits
  // nothing gives an empty result, not an error.
  std::vector<const TableEntry*> rows;
  for (const auto& t : stmt->conn->engine->Provider().GetTables())
    if (Matches(table, t.name)) rows.push_back(&t);
  std::sort(rows.begin(), rows.end(), [](const TableEntry* a, const TableEntry* b) { return AsciiLower(a->name) < AsciiLower(b->name); });
  // The privileges are written in alphabetical order, so the rows come out sorted by table and
  // then by privilege, as ODBC asks. A writable table gives four rows, any other just the SELECT
  // row.
  for (const TableEntry* t : rows)
    for (const char* privilege : {"DELETE", "INSERT", "SELECT", "UPDATE"})
      if (t->writable || std::string_view(privilege) == "SELECT")
        stmt->result.AddRow({Null(), Null(), Text(t->name), Null(), Text("PUBLIC"), Text(privilege), Text("NO")});
  OpenDriverResult(stmt);
  return SQL_SUCCESS;
}

// Gives one row for each column that fits the column pattern, in each table that fits the table
// pattern, sorted by table name and then by position. If no table fits, the result is empty and
// the call still succeeds.
SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* TableName,
                             SQLSMALLINT NameLength3, SQLCHAR* ColumnName, SQLSMALLINT NameLength4) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  std::string table = InText(TableName, NameLength3);
  std::string column = InText(ColumnName, NameLength4);
  StartResult(stmt, {Col("TABLE_CAT", "VARCHAR(128)"), Col("TABLE_SCHEM", "VARCHAR(128)"), Col("TABLE_NAME", "VARCHAR(128)"),
                     Col("COLUMN_NAME", "VARCHAR(128)"), Col("DATA_TYPE", "SMALLINT"), Col("TYPE_NAME", "VARCHAR(128)"),
                     Col("COLUMN_SIZE", "INTEGER"), Col("BUFFER_LENGTH", "INTEGER"), Col("DECIMAL_DIGITS", "SMALLINT"),
                     Col("NUM_PREC_RADIX", "SMALLINT"), Col("NULLABLE", "SMALLINT"), Col("REMARKS", "VARCHAR(254)"),
                     Col("COLUMN_DEF", "VARCHAR(254)"), Col("SQL_DATA_TYPE", "SMALLINT"), Col("SQL_DATETIME_SUB", "SMALLINT"),
                     Col("CHAR_OCTET_LENGTH", "INTEGER"), Col("ORDINAL_POSITION", "INTEGER"), Col("IS_NULLABLE", "VARCHAR(3)")});
  CSqlEngine& engine = *stmt->conn->engine;
  SQLRETURN rc = SQL_SUCCESS;
  std::vector<const TableEntry*> tables;
  for (const auto& t : engine.Provider().GetTables())
    if (Matches(table, t.name)) tables.push_back(&t);
  std::sort(tables.begin(), tables.end(), [](const TableEntry* a, const TableEntry* b) { return AsciiLower(a->name) < AsciiLower(b->name); });
  for (const TableEntry* t : tables) {
    EngineError err;
    // Described from the file's header or catalog: rows load only when a
    // statement needs them.
    const auto* columns = engine.DescribeColumns(*t, err);
    if (!columns) {
      // A single matching table that cannot be described fails the call with its own SQLSTATE.
      // Among several, it only adds a 01000 warning and is skipped, so one bad file does not hide
      // the columns of the others.
      stmt->Error(tables.size() == 1 ? err.state : "01000", err.message);
      if (tables.size() == 1) {
        CloseCursor(stmt);
        return SQL_ERROR;
      }
      rc = SQL_SUCCESS_WITH_INFO;
      continue;
    }
    int ordinal = 0;
    for (const auto& c : *columns) {
      // Counted before the filter, so ORDINAL_POSITION is the place in the table: if only the
      // third column matches, its row says 3, not 1.
      ++ordinal;
      if (!Matches(column, c.name)) continue;
      SqlTypeInfo type = ParseDeclaredType(c.declaredType);
      bool datetime = type.family == TypeFamily::Date || type.family == TypeFamily::Time || type.family == TypeFamily::Timestamp;
      // Precision is counted in decimal digits for integers and numerics and in base 2 for reals.
      // The 0 for other families becomes NULL in the row.
      short radix = type.family == TypeFamily::Integer || type.family == TypeFamily::Numeric ? 10 : type.family == TypeFamily::Real ? 2 : 0;
      bool character = type.family == TypeFamily::Text || type.family == TypeFamily::LongText || type.family == TypeFamily::Binary;
      // The cells follow the column list given to StartResult. Date and time types are reported
      // the ODBC 3 way, with SQL_DATETIME in SQL_DATA_TYPE and the type code less 90 as the
      // subcode, so SQL_TYPE_TIMESTAMP (93) gives 3. Every column is reported as nullable.
      stmt->result.AddRow({Null(), Null(), Text(t->name), Text(c.name), Int(type.sqlType), Text(SqlTypeName(type.sqlType)),
                           Int(type.columnSize), Int(type.OctetLength()),
                           type.family == TypeFamily::Numeric || type.family == TypeFamily::Integer || type.family == TypeFamily::Timestamp
                               ? Int(type.decimals)
                               : Null(),
                           radix ? Int(radix) : Null(), Int(SQL_NULLABLE), Null(), Null(), Int(datetime ? SQL_DATETIME : type.sqlType),
                           datetime ? Int(type.sqlType - 90) : Null(), character ? Int(type.OctetLength()) : Null(), Int(ordinal),
                           Text("YES")});
    }
  }
  OpenDriverResult(stmt);
  return rc;
}

// Filters kTypes by the requested code, or returns all of it for SQL_ALL_TYPES. A code that is not
// in the table gives an empty result, which is how ODBC callers learn that a type is not
// supported.
SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  StartResult(stmt, {Col("TYPE_NAME", "VARCHAR(128)"), Col("DATA_TYPE", "SMALLINT"), Col("COLUMN_SIZE", "INTEGER"),
                     Col("LITERAL_PREFIX", "VARCHAR(128)"), Col("LITERAL_SUFFIX", "VARCHAR(128)"), Col("CREATE_PARAMS", "VARCHAR(128)"),
                     Col("NULLABLE", "SMALLINT"), Col("CASE_SENSITIVE", "SMALLINT"), Col("SEARCHABLE", "SMALLINT"),
                     Col("UNSIGNED_ATTRIBUTE", "SMALLINT"), Col("FIXED_PREC_SCALE", "SMALLINT"), Col("AUTO_UNIQUE_VALUE", "SMALLINT"),
                     Col("LOCAL_TYPE_NAME", "VARCHAR(128)"), Col("MINIMUM_SCALE", "SMALLINT"), Col("MAXIMUM_SCALE", "SMALLINT"),
                     Col("SQL_DATA_TYPE", "SMALLINT"), Col("SQL_DATETIME_SUB", "SMALLINT"), Col("NUM_PREC_RADIX", "INTEGER"),
                     Col("INTERVAL_PRECISION", "SMALLINT")});
  short wanted = DataType;
  // ODBC 2 applications ask with the old date and time codes, while kTypes holds only the new
  // ones. SQL_TIMESTAMP (11), for example, becomes SQL_TYPE_TIMESTAMP (93).
  if (wanted == SQL_DATE) wanted = SQL_TYPE_DATE;
  if (wanted == SQL_TIME) wanted = SQL_TYPE_TIME;
  if (wanted == SQL_TIMESTAMP) wanted = SQL_TYPE_TIMESTAMP;
  for (const TypeRow& t : kTypes) {
    if (wanted != SQL_ALL_TYPES && t.type != wanted) continue;
    bool datetime = t.type == SQL_TYPE_DATE || t.type == SQL_TYPE_TIME || t.type == SQL_TYPE_TIMESTAMP;
    // True for every type whose literals are quoted, dates and times included, which is why
    // CASE_SENSITIVE below also tests `datetime`.
    bool text = t.prefix && t.prefix[0] == '\'';
    // A quote prefix gets a matching quote as suffix, the 0x prefix of binary types gets an empty
    // suffix, and types without a prefix get NULL for both. AUTO_UNIQUE_VALUE is NULL wherever the
    // sign attribute is, that is, for the non-numeric types other than BIT.
    stmt->result.AddRow({Text(t.name), Int(t.type), Int(t.size), t.prefix ? Text(t.prefix) : Null(),
                         t.prefix ? Text(t.prefix[0] == '\'' ? "'" : "") : Null(), t.params ? Text(t.params) : Null(),
                         Int(SQL_NULLABLE), Int(text && !datetime ? SQL_TRUE : SQL_FALSE), Int(t.searchable),
                         t.unsignedAttr < 0 ? Null() : Int(t.unsignedAttr), Int(SQL_FALSE), t.unsignedAttr < 0 ? Null() : Int(SQL_FALSE),
                         Text(t.name), t.minScale < 0 ? Null() : Int(t.minScale), t.maxScale < 0 ? Null() : Int(t.maxScale),
                         Int(datetime ? SQL_DATETIME : t.type), datetime ? Int(t.type - 90) : Null(), t.radix ? Int(t.radix) : Null(),
                         Null()});
  }
  OpenDriverResult(stmt);
  return SQL_SUCCESS;
}

// Reports no indexes and no row counts: the result has the columns ODBC defines but no rows. The
// arguments are unnamed and unused, so an unknown table gets the same answer.
SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                SQLUSMALLINT, SQLUSMALLINT) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  StartResult(stmt, {Col("TABLE_CAT", "VARCHAR(128)"), Col("TABLE_SCHEM", "VARCHAR(128)"), Col("TABLE_NAME", "VARCHAR(128)"),
                     Col("NON_UNIQUE", "SMALLINT"), Col("INDEX_QUALIFIER", "VARCHAR(128)"), Col("INDEX_NAME", "VARCHAR(128)"),
                     Col("TYPE", "SMALLINT"), Col("ORDINAL_POSITION", "SMALLINT"), Col("COLUMN_NAME", "VARCHAR(128)"),
                     Col("ASC_OR_DESC", "CHAR(1)"), Col("CARDINALITY", "INTEGER"), Col("PAGES", "INTEGER"),
                     Col("FILTER_CONDITION", "VARCHAR(128)")});
  OpenDriverResult(stmt);
  return SQL_SUCCESS;
}

// Reports no primary key for any table, as an empty result with the columns ODBC defines, so that
// callers can bind and fetch as usual.
SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  StartResult(stmt, {Col("TABLE_CAT", "VARCHAR(128)"), Col("TABLE_SCHEM", "VARCHAR(128)"), Col("TABLE_NAME", "VARCHAR(128)"),
                     Col("COLUMN_NAME", "VARCHAR(128)"), Col("KEY_SEQ", "SMALLINT"), Col("PK_NAME", "VARCHAR(128)")});
  OpenDriverResult(stmt);
  return SQL_SUCCESS;
}

// Names no columns that identify a row, whichever kind is asked for; the result is empty.
SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                    SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  OdbcStatement* stmt = CheckedStatement(StatementHandle);
  if (!stmt) return SQL_INVALID_HANDLE;
  StartResult(stmt, {Col("SCOPE", "SMALLINT"), Col("COLUMN_NAME", "VARCHAR(128)"), Col("DATA_TYPE", "SMALLINT"),
                     Col("TYPE_NAME", "VARCHAR(128)"), Col("COLUMN_SIZE", "INTEGER"), Col("BUFFER_LENGTH", "INTEGER"),
                     Col("DECIMAL_DIGITS", "SMALLINT"), Col("PSEUDO_COLUMN", "SMALLINT")});
  OpenDriverResult(stmt);
  return SQL_SUCCESS;
}

}  // extern "C"
