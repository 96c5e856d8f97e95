#pragma once
// The SQL users and applications type, in the engine's dialect: ODBC escape
// sequences ({d '1990-01-01'}, {t ...}, {ts ...}, {fn UCASE(x)}, {oj ...},
// {escape '\'}), Access-style date literals (#1999-01-01#, #1/31/1999#) and
// [bracketed names]. Nothing inside a string literal or a quoted name is
// touched. Dates become the texts the engine stores dates as (YYYY-MM-DD,
// YYYY-MM-DD HH:MM:SS), so that they compare as dates.
#include <string>
#include <string_view>

namespace tavrin {

// The statement with every escape and Access form replaced. False with a
// message when an escape is malformed (an unclosed brace, a bad date).
bool TranslateOdbcSql(std::string_view sql, std::string& out, std::string& error);

}  // namespace tavrin
