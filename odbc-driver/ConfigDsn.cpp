// The setup entry of the driver: unixODBC's SQLConfigDataSource calls it to
// add, change and remove data sources. The attributes come as KEY=VALUE
// pairs, each ended by a NUL, the list ended by a second NUL.
#include <odbcinst.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::pair<std::string, std::string>> ParseAttributes(const char* attributes) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!attributes) return pairs;
  for (const char* p = attributes; *p; p += std::char_traits<char>::length(p) + 1) {
    std::string pair(p);
    auto eq = pair.find('=');
    if (eq == std::string::npos) continue;
    pairs.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
  }
  return pairs;
}

// A text written into odbc.ini as a section name, key or value must not hold
// a line break (it would start a line of its own: a new key, or a section
// that loads another library for every ODBC client); a name must not hold
// the characters that end a section name or a key either.
bool SafeIniValue(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }
bool SafeIniName(const std::string& text) {
  return !text.empty() && SafeIniValue(text) && text.find_first_of("[]=;") == std::string::npos;
}

}  // namespace

extern "C" BOOL INSTAPI ConfigDSN(HWND, WORD request, LPCSTR driver, LPCSTR attributes) {
  auto pairs = ParseAttributes(attributes);
  std::string dsn;
  for (const auto& [key, value] : pairs)
    if (Upper(key) == "DSN") dsn = value;
  if (dsn.empty()) return 0;
  if (!SafeIniName(dsn)) {
    SQLPostInstallerError(ODBC_ERROR_INVALID_NAME, "The data source name holds a line break or one of [ ] = ;");
    return 0;
  }
  for (const auto& [key, value] : pairs) {
    if (!SafeIniName(key) || !SafeIniValue(value)) {
      SQLPostInstallerError(ODBC_ERROR_INVALID_KEYWORD_VALUE,
                            "A data source keyword or value holds a line break; nothing was written");
      return 0;
    }
  }
  switch (request) {
    case ODBC_ADD_DSN:
    case ODBC_ADD_SYS_DSN:
    case ODBC_CONFIG_DSN:
    case ODBC_CONFIG_SYS_DSN: {
      bool add = request == ODBC_ADD_DSN || request == ODBC_ADD_SYS_DSN;
      if (add && !SQLWriteDSNToIni(dsn.c_str(), driver)) return 0;
      for (const auto& [key, value] : pairs) {
        std::string k = Upper(key);
        // A password is never written to a file.
        if (k == "DSN" || k == "PWD" || k == "PASSWORD" || k == "DRIVER") continue;
        if (!SQLWritePrivateProfileString(dsn.c_str(), key.c_str(), value.c_str(), "odbc.ini")) return 0;
      }
      return 1;
    }
    case ODBC_REMOVE_DSN:
    case ODBC_REMOVE_SYS_DSN:
      return SQLRemoveDSNFromIni(dsn.c_str()) ? 1 : 0;
    default:
      return 0;
  }
}
