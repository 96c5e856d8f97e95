#pragma once
// A statement handle freed with its scope. Once a call on it has failed
// because the link to the source is gone, its cursor is not closed (that
// would ask the server): the handle is only freed.
#include <sql.h>

namespace tavrin {

class COdbcStatement {
 public:
  explicit COdbcStatement(SQLHDBC connection);
  ~COdbcStatement();
  COdbcStatement(const COdbcStatement&) = delete;
  COdbcStatement& operator=(const COdbcStatement&) = delete;

  SQLHSTMT Get() const { return handle_; }
  bool Valid() const { return handle_ != SQL_NULL_HSTMT; }
  // After a failed call: true (and remembered) when the link is gone.
  bool NoteFailure();
  bool LinkLost() const { return linkLost_; }
  // Closes the cursor, unless the link is gone.
  void CloseCursor();

 private:
  SQLHDBC connection_;
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
  bool linkLost_ = false;
};

}  // namespace tavrin
