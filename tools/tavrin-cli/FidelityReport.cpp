/*
 * Turns the comparison of a handheld database with its source query into printed text and an exit
 * code.
 */
#include "tools/tavrin-cli/FidelityReport.h"

#include "tools/tavrin-cli/ExportShared.h"

namespace tavrin::cli {

int ReportFidelity(SQLHDBC connection, const std::string& query, const std::string& path,
                   const FidelityOptions& options, CommandIo& io, bool toErrorStream) {
  CPdbTableFile file;
  if (!file.Open(path)) {
    io.Error(path + ": cannot be opened as a handheld database");
    return kExitFailure;
  }
  FidelityReport report;
  // False means the comparison itself failed. Differences between the two sides are a separate
  // result, taken from Faithful() after the report is printed.
  const bool compared = CheckAgainstSource(connection, query, file, report, options);
  if (!compared) {
    io.Error("the check could not be made: " + report.errorText);
    return kExitFailure;
  }
  const std::string text = FormatFidelityReport(report);
  if (toErrorStream) io.ErrRaw(text);
  else io.Out(text);
  return report.Faithful() ? 0 : kExitDifferences;
}

}  // namespace tavrin::cli
