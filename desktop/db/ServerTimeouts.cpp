/*
 * Finds out from the ODBC configuration files which driver library serves a data source, and
 * supplies time-out settings and a report line to go with that answer. The driver test works on
 * the stored names alone and needs no open connection, so its result can decide which keys a
 * connection string gets. The hint is worked out separately, from the state and message of a
 * failed attempt.
 */
#include "desktop/db/ServerTimeouts.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>

namespace tavrin {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Profile(const std::string& section, const char* key, const char* file) {
  char value[1024] = {};
  // A missing section or key gives the empty default, which the callers take as not found.
  SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, file);
  return value;
}

}  // namespace

bool UsesMySqlFamilyDriver(const std::string& dataSourceName) {
  if (dataSourceName.empty()) return false;
  // The data source names its driver by a registered name or by the
  // library's path; a name leads to the library in the driver list.
  std::string library = Profile(dataSourceName, "Driver", "odbc.ini");
  // A name the driver list does not know stays as it is, and is then searched like a file name.
  if (!library.empty() && library.front() != '/') {
    const std::string registered = Profile(library, "Driver", "ODBCINST.INI");
    if (!registered.empty()) library = registered;
  }
  // Only the part after the last slash is searched, so a directory name cannot match:
  // /opt/myodbc/libother.so is tested as libother.so.
  const std::string file = Lower(library.substr(library.rfind('/') == std::string::npos ? 0 : library.rfind('/') + 1));
  return file.find("maodbc") != std::string::npos || file.find("myodbc") != std::string::npos;
}

std::vector<std::pair<std::string, std::string>> MySqlFamilyTimeoutKeys() {
  return {{"CONN_TIMEOUT", std::to_string(kConnectTimeoutSeconds)},
          {"READ_TIMEOUT", std::to_string(kReadWriteTimeoutSeconds)},
          {"WRITE_TIMEOUT", std::to_string(kReadWriteTimeoutSeconds)}};
}

std::string ServerSilenceHint(const std::string& state, const std::string& message) {
  const std::string text = Lower(message);
  // Either the state or the wording is enough. The phrases must be in lower case, because they are
  // sought in the lowered message.
  const bool silent = state == "HYT00" || state == "HYT01" || text.find("timeout expired") != std::string::npos ||
                      text.find("timed out") != std::string::npos ||
                      text.find("reading initial communication packet") != std::string::npos ||
                      text.find("system error: 110") != std::string::npos;
  if (!silent) return std::string();
  return "The database server accepted the connection but did not answer within " +
         std::to_string(kConnectTimeoutSeconds) +
         " seconds. Check that the server is running and not overloaded, and that the data source names the right "
         "host and port.";
}

}  // namespace tavrin
