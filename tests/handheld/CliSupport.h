#pragma once
// Running the staged tavrin-cli as the user would, and comparing what
// "show --transfer" gives back with the source values.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs stage/tavrin-cli with the arguments (no shell), with LC_ALL=C so
// dates read the same everywhere; stdin is input.
CommandResult RunCli(const std::vector<std::string>& arguments, const std::string& input = {});
// Runs a program with the arguments (no shell) and returns its output; with
// mergeErrors its standard error goes into the same pipe as its output (out),
// in the order written.
CommandResult RunProgram(const std::vector<std::string>& arguments, const std::string& input = {},
                         bool mergeErrors = false);
std::string StageDir();

// RFC 4180 records (CR LF or LF ends a record outside quotes).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

// The rows part of "show" output (after the empty line), parsed, header first.
std::vector<std::vector<std::string>> ShowRows(const std::string& showOutput);
// "field N: NAME, code C, ..." lines of "show" output: the codes in order.
std::vector<int> ShowFieldCodes(const std::string& showOutput);

// The transfer text our reader must give back for a source value (as a
// client prints it: empty for NULL, dates YYYY-MM-DD, times HH:MM:SS) of a
// field with this code, in the C locale.
std::string ExpectedTransferText(int code, const std::string& source, bool isNull);
// Compares a transfer text with the source value: numbers by value, the
// rest as ExpectedTransferText. Returns an empty text when they agree, else
// a description.
std::string CompareTransferText(int code, const std::string& source, bool isNull, const std::string& transfer);

// Writes (or adds to) the per-test user ODBC configuration ($ODBCINI).
void AddUserDataSource(const std::string& name, const std::string& body);

}  // namespace tavrin::test
