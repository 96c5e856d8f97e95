/*
 * Sorts a query into a source kind by a chain of tests in which the first match wins, so their
 * order matters.
 */
#include "desktop/handheld/SourceKind.h"

#include "desktop/db/ConnectText.h"
#include "desktop/handheld/SourceBlock.h"

namespace tavrin {

uint16_t DetermineSourceKind(const SourceKindInputs& inputs) {
  if (inputs.sourceIsExcel) return kSourceKindPlain;
  const std::string& query = inputs.query;
  if (IsSelectAllFromOneTable(query, inputs.sourceIsMySql)) {
    if (inputs.isFoxProDataSource) return kSourceKindFoxPro;
    if (IsOwnExcelDataSource(inputs.connectText)) return kSourceKindOwnExcel;
    // The data source tests come before the query and column tests: a select-all with an
    // unsupported column still counts as kSourceKindDbase on a dBase source.
    if (inputs.sourceIsDbase) return kSourceKindDbase;
    if (HasFilterClause(query)) return kSourceKindFiltered;
    if (inputs.hasUnsupportedColumn) return kSourceKindUnsupportedColumn;
    return kSourceKindPlain;
  }
  if (HasFilterClause(query)) return kSourceKindFiltered;
  return query.find('*') != std::string::npos ? kSourceKindStarQuery : kSourceKindQuery;
}

}  // namespace tavrin
