#pragma once
// The check of a written or stored handheld database against its source,
// as export --check and verify report it.
#include <sql.h>

#include <string>

#include "desktop/handheld/FidelityCheck.h"
#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

// Opens the file at path, compares it with the rows of query on connection
// and prints the summary and every difference (on the error stream when
// the output carries the database itself). Returns 0 for a faithful copy,
// 3 for differences, 1 when the comparison could not be made.
int ReportFidelity(SQLHDBC connection, const std::string& query, const std::string& path,
                   const FidelityOptions& options, CommandIo& io, bool toErrorStream);

}  // namespace tavrin::cli
