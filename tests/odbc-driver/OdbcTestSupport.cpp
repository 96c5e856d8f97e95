/*
 * Supplies the driver tests with scratch folders, dBase files built in memory, ODBC handles that
 * free themselves, and a way to run shell commands and reference readers. A typical test writes
 * MakeDbf bytes into a FreshFolder, opens that folder through Connection and reads it with Query
 * or a Statement. FetchAll returns rows of optional texts, where nullopt is SQL NULL, and
 * ReadReference yields the same shape, so both can be compared cell by cell. A Statement borrows
 * its Connection's handle and must be destroyed before it.
 */
#include "OdbcTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavrin::test {

// Clearing the folder first matters because the driver lists what lies in it: a table left from an
// earlier run would show up. Two tests that share a name would wipe each other's files.
std::filesystem::path FreshFolder(const std::string& name) {
  auto path = std::filesystem::current_path() / "data" / name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// Binary mode keeps bytes such as 0x0A as they are. The stream closes on return, so the file is
// complete before a driver opens it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the first record only. It has to run before the next ODBC call on the same handle, which
// would clear the records. Without a record, state and message stay empty.
Diag FirstDiag(SQLSMALLINT handleType, SQLHANDLE handle) {
  Diag d;
  SQLCHAR state[6] = {};
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &d.native, message, sizeof message, &length))) {
    d.state = reinterpret_cast<char*>(state);
    d.message = reinterpret_cast<char*>(message);
  }
  return d;
}

Connection::Connection() {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  // The version has to be declared before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
}

// Runs in reverse order of setup: a handle still connected cannot be freed, nor an environment
// that still has connections.
Connection::~Connection() {
  if (connected_) SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

SQLRETURN Connection::Open(const std::string& driver, const std::string& dbq) {
  // The value of dbq goes in without braces, so a ';' in it would end it early.
  std::string text = "DRIVER={" + driver + "};DBQ=" + dbq + ";";
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out, sizeof out, &outLength,
                                  SQL_DRIVER_NOPROMPT);
  connected_ = SQL_SUCCEEDED(rc);
  return rc;
}

SQLRETURN Connection::OpenDsn(const std::string& dsn) {
  SQLRETURN rc = SQLConnect(dbc_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str())), SQL_NTS, nullptr, 0, nullptr, 0);
  connected_ = SQL_SUCCEEDED(rc);
  return rc;
}

Statement::Statement(const Connection& c) { SQLAllocHandle(SQL_HANDLE_STMT, c.dbc(), &stmt_); }
Statement::~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

SQLRETURN Statement::Exec(const std::string& sql) {
  // Closes the cursor of an earlier query so that a Statement can be executed again; without an
  // open cursor this does nothing.
  SQLFreeStmt(stmt_, SQL_CLOSE);
  return SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
}

// Collects one column of the current row in pieces of up to 4095 bytes, as the driver ends each
// piece with a NUL. A NULL column gives nullopt and an empty text gives "". A failed read is
// reported to gtest and also gives nullopt.
std::optional<std::string> Statement::GetText(SQLUSMALLINT column) {
  std::string value;
  char buffer[4096];
  for (;;) {
    SQLLEN length = 0;
    SQLRETURN rc = SQLGetData(stmt_, column, SQL_C_CHAR, buffer, sizeof buffer, &length);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      ADD_FAILURE() << "SQLGetData failed: " << LastDiag().state << " " << LastDiag().message;
      return std::nullopt;
    }
    if (length == SQL_NULL_DATA) return std::nullopt;
    // The length is what remained before this call, not what was copied. For 5000 bytes the first
    // call reports 5000 and fills 4095; the second reports 905 and returns SQL_SUCCESS, which ends
    // the loop.
    std::size_t got = length >= static_cast<SQLLEN>(sizeof buffer) || length == SQL_NO_TOTAL ? sizeof buffer - 1
                                                                                              : static_cast<std::size_t>(length);
    value.append(buffer, got);
    if (rc == SQL_SUCCESS) break;
  }
  return value;
}

SQLSMALLINT Statement::ColumnCount() {
  SQLSMALLINT n = 0;
  SQLNumResultCols(stmt_, &n);
  return n;
}

std::vector<std::string> Statement::ColumnNames() {
  std::vector<std::string> names;
  for (SQLSMALLINT i = 1; i <= ColumnCount(); ++i) {
    SQLCHAR name[256];
    SQLSMALLINT length, type, decimals, nullable;
    SQLULEN size;
    SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(i), name, sizeof name, &length, &type, &size, &decimals, &nullable);
    names.emplace_back(reinterpret_cast<char*>(name));
  }
  return names;
}

std::vector<std::vector<std::optional<std::string>>> Statement::FetchAll() {
  std::vector<std::vector<std::optional<std::string>>> rows;
  SQLSMALLINT n = ColumnCount();
  while (SQL_SUCCEEDED(SQLFetch(stmt_))) {
    std::vector<std::optional<std::string>> row;
    // Columns are read from left to right, since a driver need not support SQLGetData in any other
    // order.
    for (SQLSMALLINT i = 1; i <= n; ++i) row.push_back(GetText(static_cast<SQLUSMALLINT>(i)));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::vector<std::optional<std::string>>> Query(const Connection& c, const std::string& sql) {
  Statement s(c);
  SQLRETURN rc = s.Exec(sql);
  if (!SQL_SUCCEEDED(rc)) {
    // The failure is not fatal and the test goes on with no rows, so callers assert the row count
    // before they index.
    ADD_FAILURE() << sql << ": " << s.LastDiag().state << " " << s.LastDiag().message;
    return {};
  }
  return s.FetchAll();
}

// Builds a dBase III style file: a 32-byte header, 32 bytes per field, 0x0D, the records and 0x1A.
// One field of length 10 gives a header length of 65 and a record length of 11, the extra byte
// being the deletion flag. Numbers are little-endian.
std::string MakeDbf(const std::vector<DbfFieldSpec>& fields, const std::vector<std::vector<std::string>>& rows,
                    std::uint8_t version, std::uint8_t languageDriver, const std::vector<bool>& deleted) {
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.length;
  int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 124;
  h[2] = 1;
  h[3] = 1;
  auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // Deleted rows are counted too, because they stay in the file and differ just in their flag.
  put32(h, 4, static_cast<std::uint32_t>(rows.size()));
  h[8] = static_cast<char>(headerLength & 0xFF);
  h[9] = static_cast<char>(headerLength >> 8);
  h[10] = static_cast<char>(recordLength & 0xFF);
  h[11] = static_cast<char>(recordLength >> 8);
  h[29] = static_cast<char>(languageDriver);
  for (const auto& f : fields) {
    std::string d(32, '\0');
    // Names are cut to 10 bytes so that byte 10 stays NUL and ends the name before the type at
    // byte 11.
    d.replace(0, std::min<std::size_t>(f.name.size(), 10), f.name.substr(0, 10));
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  h += '\x0D';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    h += (r < deleted.size() && deleted[r]) ? '*' : ' ';
    for (std::size_t c = 0; c < fields.size(); ++c) {
      // A missing cell becomes blanks, a long one is cut and a short one is padded on the right.
      // Numbers therefore have to come already right-aligned, as in "  1" for a length of 3.
      std::string v = c < rows[r].size() ? rows[r][c] : "";
      v.resize(static_cast<std::size_t>(fields[c].length), ' ');
      h += v;
    }
  }
  h += '\x1A';
  return h;
}

std::string MakeDbt(const std::vector<std::string>& memos) {
  std::string data(512, '\0');
  for (const auto& m : memos) {
    std::string block = m + "\x1A\x1A";
    // Rounds up to whole 512-byte blocks: 10 bytes of text and the two end marks fit in one block,
    // while 511 bytes make 513 and take two. Block 0 is the header, so the first memo is number 1
    // and a long memo shifts the numbers after it.
    block.resize((block.size() + 511) / 512 * 512, '\0');
    data += block;
  }
  // The header names the next free block: after two one-block memos that is 3.
  std::uint32_t next = static_cast<std::uint32_t>(data.size() / 512);
  for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>((next >> (8 * i)) & 0xFF);
  return data;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  // This is the raw wait status, not the exit code: an exit code of 1 arrives as 256 on Linux.
  // Compare it with 0.
  int rc = pclose(pipe);
  if (status) *status = rc;
  return output;
}

Writability AskWritability(const Connection& c, const std::string& table) {
  Writability w;
  char buf[8] = {};
  SQLSMALLINT length = 0;
  SQLGetInfo(c.dbc(), SQL_DATA_SOURCE_READ_ONLY, buf, sizeof buf, &length);
  w.dataSourceReadOnly = buf;
  Statement p(c);
  EXPECT_EQ(SQLTablePrivileges(p.h(), nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS), SQL_SUCCESS) << p.LastDiag().message;
  // Index 5 is PRIVILEGE in the SQLTablePrivileges result; index 4 below is REMARKS in that of
  // SQLTables.
  for (const auto& row : p.FetchAll()) w.privileges.push_back(row[5].value_or(""));
  Statement t(c);
  EXPECT_EQ(SQLTables(t.h(), nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS, nullptr, 0), SQL_SUCCESS);
  auto rows = t.FetchAll();
  if (!rows.empty()) w.remarks = rows[0][4].value_or("");
  return w;
}

// Parses the line format of the reference scripts.
bool ReadReference(const std::string& script, const std::filesystem::path& file, ReferenceTable& table, std::string& error,
                   const std::string& argument) {
  // The scripts live beside this file.
  const std::string scripts = std::filesystem::path(__FILE__).parent_path().string();
  // The command changes folder first, so a relative file path would no longer fit. The single
  // quotes let paths hold spaces, but not a single quote.
  std::string out = RunCommand("cd '" + scripts + "' && /usr/bin/python3 " + script + " '" +
                               file.string() + "'" + (argument.empty() ? "" : " '" + argument + "'"));
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // An error line ends the reading, and rows parsed before it stay in table.
    if (line.rfind("ERROR\t", 0) == 0) {
      error = line.substr(6);
      return false;
    }
    std::vector<std::optional<std::string>> row;
    std::size_t pos = 0;
    // The <= makes a trailing tab yield one more field and an empty line yield a single null.
    while (pos <= line.size()) {
      std::size_t tab = line.find('\t', pos);
      if (tab == std::string::npos) tab = line.size();
      std::string field = line.substr(pos, tab - pos);
      if (field == "N" || field.empty()) {
        row.emplace_back(std::nullopt);
      } else {
        std::string v;
        // Starts at 1 because the first character just marks the field as a value; a field of that
        // mark alone is an empty text, not null. Tabs and line breaks arrive escaped, since bare
        // ones separate fields and rows.
        for (std::size_t i = 1; i < field.size(); ++i) {
          if (field[i] == '\\' && i + 1 < field.size()) {
            char e = field[++i];
            v += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
          } else {
            v += field[i];
          }
        }
        row.emplace_back(v);
      }
      pos = tab + 1;
    }
    table.push_back(std::move(row));
  }
  return true;
}

// An empty path means the variable is unset or the folder is absent, and callers test for it to
// skip.
std::filesystem::path FixturesFolder(const std::string& sub) {
  const char* root = std::getenv("TAVRIN_FIXTURES");
  if (!root || !*root) return {};
  auto path = std::filesystem::path(root) / sub;
  return std::filesystem::is_directory(path) ? path : std::filesystem::path();
}

}  // namespace tavrin::test
