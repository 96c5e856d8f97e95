/*
 * Allocates one ODBC statement per object; callers test Valid after construction and report failed
 * calls through NoteFailure, whose answer CloseCursor and the destructor depend on.
 */
#include "desktop/db/OdbcStatement.h"

#include <sqlext.h>

#include "desktop/db/LostConnection.h"

namespace tavrin {

COdbcStatement::COdbcStatement(SQLHDBC connection) : connection_(connection) {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_))) {
    handle_ = SQL_NULL_HSTMT;
    linkLost_ = StatementLostItsConnection(connection, SQL_NULL_HSTMT);
  }
}

COdbcStatement::~COdbcStatement() {
  if (handle_ == SQL_NULL_HSTMT) return;
  CloseCursor();
  SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

bool COdbcStatement::NoteFailure() {
  // Once set the flag stays set, so a later failure does not ask again.
  if (!linkLost_) linkLost_ = StatementLostItsConnection(connection_, handle_);
  return linkLost_;
}

void COdbcStatement::CloseCursor() {
  if (handle_ != SQL_NULL_HSTMT && !linkLost_) SQLFreeStmt(handle_, SQL_CLOSE);
}

}  // namespace tavrin
