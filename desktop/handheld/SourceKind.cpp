#include "desktop/handheld/SourceKind.h"

#include <algorithm>
#include <cctype>

#include "desktop/handheld/SourceBlock.h"

namespace tavrin {
namespace {

// Query classification. TODO(handheld): use the shared query-text functions of
// desktop/db once they are in the tree.
bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
  for (size_t i = 0; word[i] != '\0'; ++i) {
    if (at + i >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

size_t SkipSpace(const std::string& text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

bool IsSelectAllFromOneTable(const std::string& query, bool sourceIsMySql) {
  size_t at = 0;
  if (!StartsWithNoCase(query, at, "select")) return false;
  at = SkipSpace(query, at + 6);
  if (at >= query.size() || query[at] != '*') return false;
  at = SkipSpace(query, at + 1);
  if (!StartsWithNoCase(query, at, "from")) return false;
  at = SkipSpace(query, at + 4);
  const std::string rest = query.substr(at);
  if (!rest.empty() && rest[0] == '"') {
    if (rest.find('"', 1) == std::string::npos) return false;
    return rest.find(',') == std::string::npos;
  }
  if (sourceIsMySql) return rest.find(',') == std::string::npos;
  return rest.find(' ') == std::string::npos;
}

bool HasFilterClause(const std::string& query) {
  std::string upper = query;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  size_t at = std::string::npos;
  for (const char* keyword : {"WHERE", "GROUP", "HAVING"}) {
    at = upper.find(keyword);
    if (at != std::string::npos) break;
  }
  if (at == std::string::npos) return false;
  return std::count(upper.begin(), upper.begin() + static_cast<std::ptrdiff_t>(at), '"') % 2 == 0;
}

bool IsOwnExcelDataSource(const std::string& connectText) {
  return connectText.find("DSN=TAVRINDSN") != std::string::npos && connectText.find(".xls") != std::string::npos;
}

}  // namespace

uint16_t DetermineSourceKind(const SourceKindInputs& inputs) {
  if (inputs.sourceIsExcel) return kSourceKindPlain;
  const std::string& query = inputs.query;
  if (IsSelectAllFromOneTable(query, inputs.sourceIsMySql)) {
    if (inputs.isFoxProDataSource) return kSourceKindFoxPro;
    if (IsOwnExcelDataSource(inputs.connectText)) return kSourceKindOwnExcel;
    if (inputs.sourceIsDbase) return kSourceKindDbase;
    if (HasFilterClause(query)) return kSourceKindFiltered;
    if (inputs.hasUnsupportedColumn) return kSourceKindUnsupportedColumn;
    return kSourceKindPlain;
  }
  if (HasFilterClause(query)) return kSourceKindFiltered;
  return query.find('*') != std::string::npos ? kSourceKindStarQuery : kSourceKindQuery;
}

}  // namespace tavrin
