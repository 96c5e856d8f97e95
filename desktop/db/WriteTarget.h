#pragma once
// What a source says of a table before anything in it is changed: whether
// it takes writes at all, and whether it can undo a change that fails half
// way. Both come from what the driver and the server report, never from
// the kind of file or the driver's name.
#include <sql.h>

#include <string>

namespace tavrin {

struct WriteTargetCheck {
  // False when the source takes no writes (the driver reports the data
  // source, or the connection, as read-only); refusal says so.
  bool writable = true;
  std::string refusal;
  // False when a rollback would not undo the change: the driver has no
  // transactions, or (MySQL family) the table's storage engine has none or
  // cannot be found out. why says which.
  bool canRollBack = true;
  std::string why;
};

// Asks the driver (SQL_DATA_SOURCE_READ_ONLY, SQL_ATTR_ACCESS_MODE,
// SQL_TXN_CAPABLE) and, on a MySQL-family server, information_schema for
// the table's engine (the name goes in as a parameter).
WriteTargetCheck CheckWriteTarget(SQLHDBC connection, const std::string& tableName);

// True when the connected server is of the MySQL family (MySQL, MariaDB).
bool IsMySqlFamily(SQLHDBC connection);

}  // namespace tavrin
