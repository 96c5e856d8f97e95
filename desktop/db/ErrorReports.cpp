/*
 * Turns the first diagnostic record of an ODBC handle into text for the user, and decides from the
 * same record whether a login prompt may help. The Report and Classify functions read the record
 * from the handle and pass it to the Format functions, which work on the record alone. NeedsLogin
 * combines the SQLSTATE with words found in the driver's message, because drivers do not agree on
 * the state for a refused login.
 */
#include "desktop/db/ErrorReports.h"

#include <sql.h>

#include <cctype>
#include <cstdio>

namespace tavrin {
namespace {

// Formats in two passes: the first only measures, the second writes into a string of that size.
// The format must take a string, a long and a string in this order, as the arguments are fixed. A
// failed measurement gives an empty text.
std::string Printf(const char* format, const std::string& state, int32_t nativeError, const std::string& message) {
  const int size = std::snprintf(nullptr, 0, format, state.c_str(), static_cast<long>(nativeError), message.c_str());
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, state.c_str(), static_cast<long>(nativeError), message.c_str());
  return text;
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string FormatConnectReport(const OdbcDiagRecord& record) {
  return Printf(
      "Failed to connect to database.\n\nODBC Reports : \n\n SQLSTATE:%s \n Native Error Code:%ld \n Driver "
      "Message:=' %s '",
      record.state, record.nativeError, record.message);
}

std::string FormatClassifiedReport(const OdbcDiagRecord& record) {
  return Printf("SQLSTATE:%s \n Native Error Code:%ld \n Driver Message:=' %s '", record.state, record.nativeError,
                record.message);
}

std::string FormatStatementReport(const OdbcDiagRecord& record) {
  std::string text = Printf("ODBC Reports : \n\nSQLSTATE:%s \nNative Error Code:%ld \nDriver Message:=' %s '",
                            record.state, record.nativeError, record.message);
  // Only a table that was not found can get the hint; other states return the plain report.
  if (record.state != "42S02") return text;
  static const std::string kPhrase = "not find the object '";
  const size_t at = text.find(kPhrase);
  if (at == std::string::npos) return text;
  const size_t begin = at + kPhrase.size();
  const size_t end = text.find('\'', begin);
  const std::string name = Trim(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
  // For "not find the object 'customers2024'" the name has 13 characters and the hint is added; a
  // name of exactly 8 gets none.
  if (name.size() > 8) text += "\n\nPossible Resolution:\nRename '" + name + "' within 8 characters and try again.";
  return text;
}

namespace {
// A refused connection (08001) is a login failure when the server says so:
// the authentication texts of the servers whose drivers we ship (PostgreSQL
// names the role or the password, MariaDB the user).
bool IsAuthenticationRefusal(const OdbcDiagRecord& record) {
  if (record.state != "08001") return false;
  std::string lower = record.message;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Both parts are needed, because "does not exist" alone would also match a missing database.
  const bool noRole = lower.find("role \"") != std::string::npos && lower.find("does not exist") != std::string::npos;
  return noRole || lower.find("password authentication failed") != std::string::npos ||
         lower.find("no password supplied") != std::string::npos ||
         lower.find("access denied for user") != std::string::npos;
}
}  // namespace

// The tests run from the most specific to the broadest, and the first match answers true. A record
// with empty fields matches none of them and gives false.
bool NeedsLogin(const OdbcDiagRecord& record) {
  if (record.state == "28000" || IsAuthenticationRefusal(record)) return true;
  std::string upper = record.message;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The words count anywhere in the message and under any SQLSTATE, so this test leans towards
  // asking for a login.
  for (const char* word : {"PASSWORD", "USER", "LOGIN"}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  for (const char* state : {"28000", "42000", "37000"}) {
    if (record.state.find(state) != std::string::npos) return true;
  }
  return false;
}

std::string ReportConnectError(int16_t handleType, void* handle) {
  return FormatConnectReport(ReadFirstDiagRecord(handleType, handle));
}

std::string ClassifyConnectError(int16_t handleType, void* handle, bool& needsLogin) {
  // The record is read once, so the decision and the text shown to the user rest on the same
  // diagnostic.
  const OdbcDiagRecord record = ReadFirstDiagRecord(handleType, handle);
  needsLogin = NeedsLogin(record);
  return FormatClassifiedReport(record);
}

std::string ReportStatementError(void* statement) {
  return FormatStatementReport(ReadFirstDiagRecord(SQL_HANDLE_STMT, statement));
}

}  // namespace tavrin
