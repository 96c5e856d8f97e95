/*
 * CsvRecord joins its fields with commas after CsvField has quoted those that need it: a,b stays
 * one field as "a,b", and plain text passes unchanged.
 */
#include "tools/tavrin-cli/Csv.h"

namespace tavrin::cli {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

}  // namespace tavrin::cli
