#pragma once
// Helpers for driving the desktop-file driver through the unixODBC driver
// manager, and for making small dBase and text files.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::test {

inline const char* kDbaseDriver = "Microsoft dBase Driver (*.dbf)";
inline const char* kTextDriver = "Microsoft Text Driver (*.txt; *.csv)";

// A fresh empty folder below the test's working folder.
std::filesystem::path FreshFolder(const std::string& name);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

struct Diag {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};
Diag FirstDiag(SQLSMALLINT handleType, SQLHANDLE handle);

// An ODBC 3 environment and one connection through the driver manager.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // SQLDriverConnect with DRIVER={driver};DBQ=dbq. Returns the ODBC result.
  SQLRETURN Open(const std::string& driver, const std::string& dbq);
  SQLRETURN OpenDsn(const std::string& dsn);
  SQLHDBC dbc() const { return dbc_; }
  SQLHENV env() const { return env_; }
  Diag LastDiag() const { return FirstDiag(SQL_HANDLE_DBC, dbc_); }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

// A statement; every value is read with SQLGetData as character text.
class Statement {
 public:
  explicit Statement(const Connection& c);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT h() const { return stmt_; }
  SQLRETURN Exec(const std::string& sql);
  Diag LastDiag() const { return FirstDiag(SQL_HANDLE_STMT, stmt_); }
  // Every row of the open result, NULL as std::nullopt.
  std::vector<std::vector<std::optional<std::string>>> FetchAll();
  std::optional<std::string> GetText(SQLUSMALLINT column);
  SQLSMALLINT ColumnCount();
  std::vector<std::string> ColumnNames();

 private:
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Convenience: run a query and return all rows; fails the test on error.
std::vector<std::vector<std::optional<std::string>>> Query(const Connection& c, const std::string& sql);

// What the driver says about a table before anyone writes to it.
struct Writability {
  std::string dataSourceReadOnly;       // SQLGetInfo SQL_DATA_SOURCE_READ_ONLY
  std::vector<std::string> privileges;  // SQLTablePrivileges of the table
  std::string remarks;                  // SQLTables REMARKS
};
Writability AskWritability(const Connection& c, const std::string& table);

// A dBase table made byte by byte, independent of the driver's own writer.
struct DbfFieldSpec {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};
// Rows are the raw field texts (padded as dBase does: text left, numbers right).
// `deleted` marks rows written with the deletion flag.
std::string MakeDbf(const std::vector<DbfFieldSpec>& fields, const std::vector<std::vector<std::string>>& rows,
                    std::uint8_t version = 0x03, std::uint8_t languageDriver = 0x03,
                    const std::vector<bool>& deleted = {});
// dBase III memo file with the given texts in blocks 1, 2, ...
std::string MakeDbt(const std::vector<std::string>& memos);

// Runs a command and returns what it printed on standard output.
std::string RunCommand(const std::string& command, int* status = nullptr);

// The output of a reference reader script beside the tests (dbfread for
// dBase, Python's csv module for text), a row a line, NULL as nullopt;
// `argument` is passed after the file. False with the script's message
// when it cannot read the file.
using ReferenceTable = std::vector<std::vector<std::optional<std::string>>>;
bool ReadReference(const std::string& script, const std::filesystem::path& file, ReferenceTable& table, std::string& error,
                   const std::string& argument = "");

// The folder of public sample files, or empty when it is absent.
std::filesystem::path FixturesFolder(const std::string& sub);

}  // namespace tavrin::test
