// The report texts and the login test over diagnostic records.
#include <gtest/gtest.h>

#include "desktop/db/ErrorReports.h"

namespace tavrin {
namespace {

// The texts are compared whole because their spacing differs: the connect and classified reports
// put a space after the line breaks between fields, the statement report does not.
TEST(ErrorReportTest, ReportTexts) {
  const OdbcDiagRecord record{"08001", 2002, "Can't connect"};
  EXPECT_EQ(FormatConnectReport(record),
            "Failed to connect to database.\n\nODBC Reports : \n\n SQLSTATE:08001 \n Native Error Code:2002 \n "
            "Driver Message:=' Can't connect '");
  EXPECT_EQ(FormatClassifiedReport(record),
            "SQLSTATE:08001 \n Native Error Code:2002 \n Driver Message:=' Can't connect '");
  EXPECT_EQ(FormatStatementReport({"42000", -1, "syntax"}),
            "ODBC Reports : \n\nSQLSTATE:42000 \nNative Error Code:-1 \nDriver Message:=' syntax '");
  // No diagnostics at all: empty fields.
  EXPECT_EQ(FormatClassifiedReport({}), "SQLSTATE: \n Native Error Code:0 \n Driver Message:='  '");
  // A null handle supplies no diagnostic record, so the report equals that of a default record.
  EXPECT_EQ(ReportConnectError(2, nullptr), FormatConnectReport({}));
}

TEST(ErrorReportTest, NeedsLogin) {
  struct Case {
    OdbcDiagRecord record;
    bool needsLogin;
  };
  // Either the state or the wording is enough: 28000, 42000 and 37000 count with a plain "denied",
  // and words such as password, user or login count in any letter case. State 08001 also covers
  // network failures, so there the message decides: a missing role asks for a login, a missing
  // database does not.
  const Case cases[] = {
      {{"HY000", 1, "Wrong PassWord given"}, true},
      {{"HY000", 1, "unknown user"}, true},
      {{"HY000", 1, "Login timeout expired"}, true},
      {{"28000", 1045, "Access denied"}, true},
      {{"42000", 1, "denied"}, true},
      {{"37000", 1, "denied"}, true},
      {{"IM002", 0, "Data source name not found and no default driver specified"}, false},
      {{"08001", 2002, "Can't connect to local server through socket"}, false},
      // The servers' own authentication refusals, by their state.
      {{"28000", 1045, "[ma-3.1.18]Access denied for user 'nobody'@'localhost'"}, true},
      {{"08001", 101, "connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: FATAL:  role \"root\" does not exist"},
       true},
      {{"08001", 101, "FATAL:  password authentication failed for user \"tavrin\""}, true},
      {{"08001", 101, "fe_sendauth: no password supplied"}, true},
      {{"08001", 101, "could not connect to server: Connection refused"}, false},
      {{"08001", 101, "FATAL:  database \"shop\" does not exist"}, false},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(NeedsLogin(c.record), c.needsLogin) << c.record.message;
}

TEST(ErrorReportTest, RenamingHintForLongDbaseNames) {
  const std::string plain = "ODBC Reports : \n\nSQLSTATE:42S02 \nNative Error Code:-1305 \nDriver Message:=' ";
  // The name has 13 characters and is padded with spaces inside its quotes; the hint shows it
  // without them.
  const OdbcDiagRecord longName{"42S02", -1305, "The engine could not find the object ' CUSTOMERSLIST '."};
  EXPECT_EQ(FormatStatementReport(longName),
            plain + longName.message + " '" +
                "\n\nPossible Resolution:\nRename 'CUSTOMERSLIST' within 8 characters and try again.");
  // Exactly 8 characters still fits the limit, so no hint is added.
  const OdbcDiagRecord shortName{"42S02", -1305, "The engine could not find the object 'CUSTOMER'."};
  EXPECT_EQ(FormatStatementReport(shortName), plain + shortName.message + " '");
  // A long name is not enough. This record has the right state but another native code and
  // wording, and the next one has the right code and wording but another state.
  const OdbcDiagRecord otherWording{"42S02", 1146, "Table 'tavrin.customerslist' doesn't exist"};
  EXPECT_EQ(FormatStatementReport(otherWording).find("Possible Resolution"), std::string::npos);
  const OdbcDiagRecord otherState{"42000", -1305, "could not find the object 'CUSTOMERSLIST'"};
  EXPECT_EQ(FormatStatementReport(otherState).find("Possible Resolution"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
