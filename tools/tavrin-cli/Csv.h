#pragma once
// Comma-separated lines as RFC 4180 writes them: a field holding a comma, a
// double quote, CR or LF is quoted, with inner quotes doubled; records end
// with CR LF.
#include <string>
#include <vector>

namespace tavrin::cli {

std::string CsvField(const std::string& text);
std::string CsvRecord(const std::vector<std::string>& fields);

}  // namespace tavrin::cli
