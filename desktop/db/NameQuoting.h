#pragma once
// How names go into the SQL text the program composes (queries, the
// current-content select, the restore's delete and insert): inside the
// identifier quote the source's driver reports, a quote inside a name
// doubled, for every kind of source. The same answers tell whether the
// source is of the MySQL family (MySQL, MariaDB).
#include <sql.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

struct NameQuoting {
  // The quote character; 0 when the driver reports that it takes no quoted
  // names (then a plain name goes in as it stands).
  char quote = '"';

  // q + name (each q inside doubled) + q. With no quote character a plain
  // name (letters, digits, '_', '$') stays bare and any other name is put in
  // double quotes, so that no name can change the shape of the statement.
  std::string Quote(std::string_view name) const;
};

// What the program needs to know of the source behind a connection.
struct SourceDialect {
  NameQuoting quoting;
  bool mysqlFamily = false;
};

// The driver's answers that decide the dialect; nullopt where the driver
// gave none.
struct DialectFacts {
  std::optional<std::string> identifierQuote;  // SQLGetInfo SQL_IDENTIFIER_QUOTE_CHAR
  std::optional<std::string> dbmsName;         // SQLGetInfo SQL_DBMS_NAME
  // The data source's driver description contains "MySQL": the rule for a
  // driver that does not answer.
  bool descriptionSaysMySql = false;
};

// The quote is the driver's own when it reports one character (a space
// means none); a driver that does not answer gets double quotes, or bare
// names when its description says MySQL. The family is MySQL when the DBMS
// name says MySQL or MariaDB; without a DBMS name, when the quote is the back
// quote or the description says MySQL.
SourceDialect DecideSourceDialect(const DialectFacts& facts);

// Asks the connected driver.
DialectFacts AskDialectFacts(SQLHDBC connection, bool descriptionSaysMySql);

// True for names of letters, digits, '_' and '$' only (not empty).
bool IsPlainName(std::string_view name);

}  // namespace tavrin
