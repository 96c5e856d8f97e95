#pragma once
// Small text functions over the stored query and connection text of a
// handheld database: classify a query, take a connection text
// ("DSN=%s;DBQ=%s;UID=%s;PWD=%s" for file sources, a bare data source name
// otherwise) apart, map a file extension to a source kind, find the folder
// of a path. Key searches are byte-exact and find the first occurrence.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

struct CAppContext;

// Source kinds (the connection's fileType).
enum SourceFileType : uint8_t {
  kSourceNamedDataSource = 0,
  kSourceAccess = 1,
  kSourceExcelOdbc = 2,
  kSourceDbase = 3,
  kSourceText = 4,
  kSourceCsv = 5,
  kSourceExcelWorkbook = 8,
  kSourceUnknownExtension = 10,
};

// True when the query is "Select * from" one table: a quoted name without a
// comma after it, or an unquoted name without a space (without a comma for a
// MySQL source, whose names are not quoted).
bool IsSelectAllFromOneTable(std::string_view query, bool sourceIsMySql);
// The text after FROM, double quotes removed, spaces trimmed.
std::string GetTableNameAfterFrom(std::string_view query);
// True when the first WHERE (else GROUP, else HAVING) stands outside double
// quotes.
bool HasFilterClause(std::string_view query);

bool IsOwnExcelDataSource(std::string_view connectText);
bool IsWorkbookPathConnect(std::string_view connectText);
bool UsesOwnDataSource(std::string_view connectText);
// The application's sourceIsDbase flag.
bool IsDbaseSource(const CAppContext& context);

// The three characters before ";UID=" when the text has a "DBQ=" key.
std::string GetConnectExtension(std::string_view connectText);
// mdb 1, xls 2, dbf 3, txt 4, csv 5 (any letter case); anything else 10.
uint8_t GetFileTypeFromExtension(std::string_view extension);
std::string GetConnectDatabasePath(std::string_view connectText);
std::string GetConnectUser(std::string_view connectText);
std::string GetConnectPassword(std::string_view connectText);

// The text before the last '/'; "/" for a file in the root folder; empty
// when the path has no '/'.
std::string GetFolderOfPath(std::string_view path);

}  // namespace tavrin
