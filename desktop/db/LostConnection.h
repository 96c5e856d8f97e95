#pragma once
// Whether a failure means the link to the source is gone (the server ended,
// the network broke). After that, nothing more is asked of the source: the
// connection is reported as lost and let go, never used again.
#include <sql.h>

#include "desktop/db/OdbcDiagnostics.h"

namespace tavrin {

// True for the communication-link states (08S01, 08S02, 08003, 08007) and
// for a general error (HY000) that names a lost link, as MySQL-family and
// PostgreSQL drivers word it.
bool IsLostConnection(const OdbcDiagRecord& record);

// True when the driver says the connection is dead (SQL_ATTR_CONNECTION_DEAD),
// which asks the driver only, not the server.
bool ConnectionIsDead(SQLHDBC connection);

// After a failed call on the statement: whether its record, the
// connection's record or the driver says the link is gone.
bool StatementLostItsConnection(SQLHDBC connection, SQLHSTMT statement);

}  // namespace tavrin
