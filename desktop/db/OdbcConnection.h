#pragma once
// The program's one ODBC connection: to a desktop file through a driver
// connection string for the file's driver (nothing is registered, so any
// number of instances run side by side), or to a data source the user
// defined. Lists tables and columns, and names the defined data sources.
#include <sql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/db/NameQuoting.h"

namespace tavrin {

struct CAppContext;

// The data source name that the stored connection text of a desktop file
// names ("DSN=TAVRINDSN;DBQ=..."): the form handheld files have always held.
// No data source of that name is registered.
inline constexpr const char* kOwnDataSourceName = "TAVRINDSN";
// Why a file, folder or user name cannot be kept in a handheld file's source
// text: it would not read back as the same location and user.
inline constexpr const char* kUnstorableSourceText =
    "The file or folder name, or the user name, contains \"DBQ=\", \"UID=\" or \"PWD=\", which the source "
    "text of a handheld file cannot keep apart.\nRename the file or folder (or use another user name) and try "
    "again.";
// Why an empty location or a text with a NUL cannot be connected to.
inline constexpr const char* kUnusableSourceText =
    "The file or folder name, the user name or the password is empty or holds a NUL character; it cannot be "
    "opened.";

// The driver that reads files of a source kind (1 to 5); empty otherwise.
std::string DriverNameForFileType(uint8_t fileType);

// The connection text of a file source: "DSN=%s;DBQ=%s;UID=%s;PWD=" (the
// password value is always left empty; it goes only to the driver).
std::string MakeFileConnectText(const std::string& dataSourceName, const std::string& location,
                                const std::string& user);

class COdbcConnection {
 public:
  explicit COdbcConnection(CAppContext& context);
  virtual ~COdbcConnection();
  COdbcConnection(const COdbcConnection&) = delete;
  COdbcConnection& operator=(const COdbcConnection&) = delete;

  // Connects to location: a file path (Access, Excel), a folder (dBase,
  // text, comma-separated) or a data source name (fileType 0). A file or
  // folder is made absolute and normal first, and the connection text keeps
  // it so; dataSourceName only names the source in that text. 1 on
  // success; 0 on failure with the connection report in errorText (when
  // given). After a failure the connection handle still holds the driver's
  // diagnostics, so ClassifyConnectError(SQL_HANDLE_DBC,
  // GetConnectionHandle(), ...) tells whether to ask for a login and call
  // Connect again with it.
  int Connect(const std::string& dataSourceName, uint8_t fileType, const std::string& location,
              const std::string& user, const std::string& password, std::string* errorText);
  // Disconnects.
  void Disconnect();

  bool IsConnected() const { return connected != 0; }
  uint8_t GetFileType() const { return fileType; }
  const std::string& GetConnectText() const { return connectText; }
  SQLHDBC GetConnectionHandle() const { return connection; }
  int16_t GetLastResult() const { return lastResult; }
  // What the driver said of the connected source: its identifier quote and
  // whether it is of the MySQL family (double quotes and not MySQL while
  // not connected).
  const SourceDialect& GetDialect() const { return dialect_; }

  // Table names of the source; with includeAll, a workbook read through
  // ODBC also lists its sheets (system tables) and views. A MySQL-family
  // source lists the tables of the connected database only.
  std::vector<std::string> ListTables(bool includeAll);
  // What the driver said beside the last table list (a 01000 warning, for
  // example tables it leaves out because they are links to other files);
  // empty when it said nothing.
  const std::string& GetCatalogNotice() const { return catalogNotice_; }
  // Columns of a table and their SQL type codes. A name in the source's
  // quotes (or double quotes) is taken out of them first, in place; a quote
  // inside a name that is not wrapped in quotes is part of the name.
  // Returns the count.
  int ListColumns(std::string& tableName, std::vector<std::string>& names, std::vector<int16_t>& sqlTypes);

  // Names of all defined data sources, in the driver manager's order.
  static std::vector<std::string> ListDataSourceNames();
  // True when a data source has exactly this name and its driver
  // description contains "MySQL" / "FoxPro" (both case-sensitive). The
  // MySQL test only stands in for a driver that does not describe its
  // source (GetDialect).
  static bool IsMySqlDataSource(const std::string& name);
  static bool IsFoxProDataSource(const std::string& name);

 private:
  CAppContext& context_;
  int16_t lastResult = 0;
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  uint32_t connected = 0;
  uint8_t fileType = 0;
  std::string connectText;
  std::string catalogNotice_;
  SourceDialect dialect_;
};

}  // namespace tavrin
