#pragma once
// Helpers the ODBC tests share: the private user ODBC configuration, raw
// statements to set up tables, and readable record bytes.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::test {

// The user odbc.ini of this test process (ODBCINI, set by the harness).
inline std::string UserOdbcIni() {
  const char* path = std::getenv("ODBCINI");
  return path ? path : "";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes a data source section into the user odbc.ini, replacing an earlier
// section of that name (the file survives from one run to the next).
inline void AddUserDataSource(const std::string& name, const std::vector<std::string>& lines) {
  std::string text = ReadFile(UserOdbcIni());
  const std::string header = "[" + name + "]";
  for (;;) {
    size_t at = std::string::npos;
    if (text.compare(0, header.size() + 1, header + "\n") == 0) {
      at = 0;
    } else if (const size_t found = text.find("\n" + header + "\n"); found != std::string::npos) {
      at = found + 1;
    }
    if (at == std::string::npos) break;
    const size_t end = text.find("\n[", at + header.size());
    text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  std::ofstream out(UserOdbcIni(), std::ios::trunc);
  out << text << header << "\n";
  for (const std::string& line : lines) out << line << "\n";
  out << "\n";
}

// Runs one statement on the connection; the driver's message when it fails.
inline std::string Execute(SQLHDBC connection, const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) return "no statement handle";
  const SQLRETURN result =
      SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  std::string error;
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, sizeof message, &length);
    error = std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message) + " in: " + sql;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return error;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

inline void Append(std::vector<uint8_t>& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

}  // namespace tavrin::test
