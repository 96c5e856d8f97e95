#pragma once
// Option parsing shared by every tavrin-cli command: positional arguments,
// flags ("--raw") and options with a value ("--table NAME" or
// "--table=NAME"). Each command declares what it accepts; anything else is
// an error with a message for the user.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrin::cli {

struct OptionSpec {
  std::set<std::string> flags;         // e.g. "--raw"
  std::set<std::string> valued;        // e.g. "--table"
  std::map<std::string, std::string> shortNames;  // e.g. "-o" -> "--output"
};

class ParsedArguments {
 public:
  bool Parse(const std::vector<std::string>& arguments, const OptionSpec& spec, std::string& error);

  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;

 private:
  std::vector<std::string> positional_;
  std::set<std::string> flags_;
  std::map<std::string, std::string> values_;
};

// Output streams of a command, so tests can run commands in process.
struct CommandIo {
  std::string out;
  std::string err;
};

}  // namespace tavrin::cli
