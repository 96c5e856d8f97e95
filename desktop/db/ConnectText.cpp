/*
 * Takes stored query and connection texts apart with plain substring searches, not with an SQL or
 * ODBC parser. The query functions ignore the letter case of keywords and use double quotes to
 * tell names from syntax. The connection functions rely on the keys standing in the order DBQ,
 * UID, PWD, because each value is cut off at the key that follows it. A missing piece gives an
 * empty string or false, so callers cannot tell an absent key from an empty value.
 */
#include "desktop/db/ConnectText.h"

#include <algorithm>
#include <cctype>

#include "desktop/db/AppContext.h"

namespace tavrin {
namespace {

constexpr std::string_view kOwnDataSource = "DSN=TAVRINDSN";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

void SkipWhiteSpace(std::string_view& text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The text between key and the semicolon that stands before nextKey (to the
// end when nextKey is absent); empty without key.
std::string TextBetweenKeys(std::string_view text, std::string_view key, std::string_view nextKey) {
  // In "DSN=x;DBQ=/a/b.mdb;UID=joe" the key DBQ= is at 6, so begin is 10; UID= is at 19, and 19 -
  // 1 - 10 = 8 characters give "/a/b.mdb".
  const size_t at = text.find(key);
  if (at == std::string_view::npos) return std::string();
  const size_t begin = at + key.size();
  const size_t next = text.find(nextKey);
  if (next == std::string_view::npos) return std::string(text.substr(begin));
  // Without this test the unsigned length below would wrap around when nextKey stands before the
  // value or directly at its start. An empty value still passes: in "UID=;PWD=" begin is 4 and
  // next is 5, which gives length 0.
  if (next < begin + 1) return std::string();
  return std::string(text.substr(begin, next - 1 - begin));
}

}  // namespace

// Consumes the query from the left, one token at a time, until only the text after FROM is left.
// That rest decides: "Select * from Orders" is accepted, while "Select * from Orders where" is
// refused for its space.
bool IsSelectAllFromOneTable(std::string_view query, bool sourceIsMySql) {
  if (!StartsWithNoCase(query, "Select")) return false;
  query.remove_prefix(6);
  SkipWhiteSpace(query);
  if (query.empty() || query.front() != '*') return false;
  query.remove_prefix(1);
  SkipWhiteSpace(query);
  if (!StartsWithNoCase(query, "from")) return false;
  query.remove_prefix(4);
  SkipWhiteSpace(query);
  if (!query.empty() && query.front() == '"') {
    if (query.find('"', 1) == std::string_view::npos) return false;
    return !Contains(query, ",");
  }
  if (sourceIsMySql) return !Contains(query, ",");
  return !Contains(query, " ");
}

std::string GetTableNameAfterFrom(std::string_view query) {
  // Upper-casing changes bytes one for one, so an offset found in the copy is also valid in the
  // query, whose own letter case the returned name keeps.
  const size_t at = UpperCase(query).find("FROM");
  if (at == std::string::npos) return std::string();
  std::string name;
  for (char c : query.substr(at + 4)) {
    if (c != '"') name.push_back(c);
  }
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

bool HasFilterClause(std::string_view query) {
  const std::string upper = UpperCase(query);
  size_t at = upper.find("WHERE");
  if (at == std::string::npos) at = upper.find("GROUP");
  if (at == std::string::npos) at = upper.find("HAVING");
  if (at == std::string::npos) return false;
  // An odd number of quotes before the keyword means that it stands inside a quoted name. In
  // select * from "WHERE" one quote comes first, so the word is not taken as a clause.
  const auto quotes = std::count(upper.begin(), upper.begin() + static_cast<std::ptrdiff_t>(at), '"');
  return quotes % 2 == 0;
}

bool IsOwnExcelDataSource(std::string_view connectText) {
  return Contains(connectText, kOwnDataSource) && Contains(connectText, ".xls");
}

bool IsWorkbookPathConnect(std::string_view connectText) {
  return Contains(connectText, ".xls") && !Contains(connectText, kOwnDataSource);
}

bool UsesOwnDataSource(std::string_view connectText) { return Contains(connectText, kOwnDataSource); }

bool IsDbaseSource(const CAppContext& context) { return context.sourceIsDbase != 0; }

std::string GetConnectExtension(std::string_view connectText) {
  if (!Contains(connectText, "DBQ=")) return std::string();
  const size_t at = connectText.find(";UID=");
  // The extension is taken by position, so "DBQ=/a/b.mdb;UID=" gives "mdb". With fewer than three
  // characters before the key, at - 3 would wrap around.
  if (at == std::string_view::npos || at < 3) return std::string();
  return std::string(connectText.substr(at - 3, 3));
}

uint8_t GetFileTypeFromExtension(std::string_view extension) {
  const std::string upper = UpperCase(extension);
  if (upper == "MDB") return kSourceAccess;
  if (upper == "XLS") return kSourceExcelOdbc;
  if (upper == "DBF") return kSourceDbase;
  if (upper == "TXT") return kSourceText;
  if (upper == "CSV") return kSourceCsv;
  return kSourceUnknownExtension;
}

std::string GetConnectDatabasePath(std::string_view connectText) { return TextBetweenKeys(connectText, "DBQ=", "UID="); }

std::string GetConnectUser(std::string_view connectText) { return TextBetweenKeys(connectText, "UID=", "PWD="); }

// The password is the last key and runs to the end of the text, so a semicolon inside it is kept.
std::string GetConnectPassword(std::string_view connectText) {
  const size_t at = connectText.find("PWD=");
  if (at == std::string_view::npos) return std::string();
  return std::string(connectText.substr(at + 4));
}

std::string GetFolderOfPath(std::string_view path) {
  const size_t at = path.rfind('/');
  if (at == std::string_view::npos) return std::string();
  // The general case would give an empty string here, the same answer as for a path without a
  // slash.
  if (at == 0) return "/";
  return std::string(path.substr(0, at));
}

}  // namespace tavrin
