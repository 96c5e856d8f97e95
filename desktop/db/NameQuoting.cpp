/*
 * Finds out how a source wants its identifiers quoted, then quotes names that way. AskDialectFacts
 * collects the driver's answers, DecideSourceDialect turns them into a dialect without touching
 * the connection, and the NameQuoting inside that dialect is then applied to each name.
 */
#include "desktop/db/NameQuoting.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>

namespace tavrin {
namespace {

bool ContainsNoCase(std::string_view text, std::string_view word) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

std::optional<std::string> InfoText(SQLHDBC connection, SQLUSMALLINT item) {
  SQLCHAR buffer[256] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN result = SQLGetInfo(connection, item, buffer, sizeof buffer, &length);
  // No answer becomes nullopt, which is kept apart from an empty string that the driver did
  // report.
  if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) return std::nullopt;
  buffer[sizeof buffer - 1] = 0;
  return std::string(reinterpret_cast<const char*>(buffer));
}

}  // namespace

bool IsPlainName(std::string_view name) {
  // Fixed ASCII ranges are used instead of std::isalnum, so the locale cannot widen the set; a
  // space or an accented letter makes a name not plain.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '$';
  });
}

std::string NameQuoting::Quote(std::string_view name) const {
  char q = quote;
  if (q == 0) {
    if (IsPlainName(name)) return std::string(name);
    q = '"';
  }
  std::string quoted(1, q);
  for (char c : name) {
    quoted.push_back(c);
    // With a double quote as q, a"b becomes "a""b", so a quote inside the name cannot end it.
    if (c == q) quoted.push_back(c);
  }
  quoted.push_back(q);
  return quoted;
}

SourceDialect DecideSourceDialect(const DialectFacts& facts) {
  SourceDialect dialect;
  // An empty answer or one of several characters is treated like no answer.
  if (facts.identifierQuote && facts.identifierQuote->size() == 1) {
    const char q = facts.identifierQuote->front();
    dialect.quoting.quote = q == ' ' ? 0 : q;
  } else {
    dialect.quoting.quote = facts.descriptionSaysMySql ? 0 : '"';
  }
  if (facts.dbmsName && !facts.dbmsName->empty()) {
    dialect.mysqlFamily = ContainsNoCase(*facts.dbmsName, "mysql") || ContainsNoCase(*facts.dbmsName, "mariadb");
  } else {
    // This reads the quote chosen above, so the quoting must be decided first. A DBMS name, when
    // there is one, outweighs both the quote and the description.
    dialect.mysqlFamily = dialect.quoting.quote == '`' || facts.descriptionSaysMySql;
  }
  return dialect;
}

DialectFacts AskDialectFacts(SQLHDBC connection, bool descriptionSaysMySql) {
  DialectFacts facts;
  facts.identifierQuote = InfoText(connection, SQL_IDENTIFIER_QUOTE_CHAR);
  facts.dbmsName = InfoText(connection, SQL_DBMS_NAME);
  facts.descriptionSaysMySql = descriptionSaysMySql;
  return facts;
}

}  // namespace tavrin
