/*
 * Works out, before any write, whether a table can be changed and whether a failed change could be
 * rolled back. The questions run from general to particular: read-only state, the driver's
 * transaction support, then on a MySQL-family server the engine of the table itself. The first
 * unfavourable answer ends the check and supplies the text for the user. An answer that cannot be
 * had about transactions counts as no rollback, but does not forbid writing.
 */
#include "desktop/db/WriteTarget.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "desktop/db/OdbcStatement.h"

namespace tavrin {
namespace {

// A failed query gives empty text, so callers see it as matching nothing.
std::string InfoText(SQLHDBC connection, SQLUSMALLINT info) {
  SQLCHAR text[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, info, text, sizeof text, &length))) return {};
  text[sizeof text - 1] = 0;
  return reinterpret_cast<const char*>(text);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The table's storage engine and whether it has transactions ("YES", "NO";
// empty when the server does not tell, as for a view).
bool EngineOf(SQLHDBC connection, const std::string& tableName, std::string& engine, std::string& transactions) {
  COdbcStatement statement(connection);
  if (!statement.Valid()) return false;
  std::string sql =
      "SELECT t.ENGINE, e.TRANSACTIONS FROM information_schema.TABLES t LEFT JOIN information_schema.ENGINES e"
      " ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ?";
  // The name and its length are bound by address and read at execution, so both must live until
  // SQLExecDirect has run.
  std::string name = tableName;
  SQLLEN nameLength = static_cast<SQLLEN>(name.size());
  if (!SQL_SUCCEEDED(SQLBindParameter(statement.Get(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                      std::max<SQLULEN>(name.size(), 1), 0, name.data(), nameLength, &nameLength)) ||
      !SQL_SUCCEEDED(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)) ||
      !SQL_SUCCEEDED(SQLFetch(statement.Get()))) {
    return false;
  }
  char value[128] = {};
  SQLLEN indicator = 0;
  if (SQL_SUCCEEDED(SQLGetData(statement.Get(), 1, SQL_C_CHAR, value, sizeof value, &indicator)) &&
      indicator != SQL_NULL_DATA) {
    engine = value;
  }
  // Cleared so that the engine's name cannot be taken for the transactions answer.
  value[0] = 0;
  if (SQL_SUCCEEDED(SQLGetData(statement.Get(), 2, SQL_C_CHAR, value, sizeof value, &indicator)) &&
      indicator != SQL_NULL_DATA) {
    transactions = value;
  }
  return true;
}

}  // namespace

bool IsMySqlFamily(SQLHDBC connection) {
  // Lowered first, so the spelling the driver uses for the product name does not matter.
  const std::string dbms = Lower(InfoText(connection, SQL_DBMS_NAME));
  return dbms.find("mysql") != std::string::npos || dbms.find("mariadb") != std::string::npos;
}

WriteTargetCheck CheckWriteTarget(SQLHDBC connection, const std::string& tableName) {
  WriteTargetCheck check;
  // Room for a driver that writes the attribute as a 64-bit value.
  SQLULEN accessMode = SQL_MODE_READ_WRITE;
  const bool modeKnown =
      SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_ACCESS_MODE, &accessMode, 0, nullptr));
  // Either sign is enough. An access mode that could not be read is left out of the decision, not
  // taken as read-only.
  if (InfoText(connection, SQL_DATA_SOURCE_READ_ONLY) == "Y" || (modeKnown && accessMode == SQL_MODE_READ_ONLY)) {
    check.writable = false;
    check.canRollBack = false;
    check.refusal = "The desktop database is read-only: its driver takes no changes, so the backup copy cannot be "
                    "written into " + tableName + ". Nothing was changed.";
    return check;
  }
  SQLUSMALLINT transactions = SQL_TC_NONE;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_TXN_CAPABLE, &transactions, sizeof transactions, nullptr))) {
    check.canRollBack = false;
    check.why = "The driver does not say whether it can undo changes.";
    return check;
  }
  if (transactions == SQL_TC_NONE) {
    check.canRollBack = false;
    check.why = "The desktop database has no transactions: a change that fails part-way cannot be undone.";
    return check;
  }
  // The driver answers for the server as a whole, but here each table has its own engine. A MyISAM
  // table, for instance, reports NO and cannot be rolled back even though the server has
  // transactions.
  if (IsMySqlFamily(connection)) {
    std::string engine;
    std::string hasTransactions;
    // An empty answer, as for a view, is treated like a failed query: unknown, hence no promise of
    // a rollback.
    if (!EngineOf(connection, tableName, engine, hasTransactions) || hasTransactions.empty()) {
      check.canRollBack = false;
      check.why = "The server does not say which storage engine holds " + tableName +
                  ", so whether a failed change can be undone is not known.";
    } else if (Lower(hasTransactions) != "yes") {
      check.canRollBack = false;
      check.why = "The table " + tableName + " is stored by the " + engine +
                  " engine, which has no transactions: a change that fails part-way cannot be undone.";
    }
  }
  return check;
}

}  // namespace tavrin
