/*
 * Sorts a command's arguments into positionals, flags and options with values, guided by the
 * OptionSpec. Parse does the work and starts by clearing earlier results; Has and Value then look
 * names up in what it stored. When Parse returns false, error names the offending option and the
 * results may be partly filled.
 */
#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

bool ParsedArguments::Parse(const std::vector<std::string>& arguments, const OptionSpec& spec, std::string& error) {
  positional_.clear();
  flags_.clear();
  values_.clear();
  bool onlyPositional = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    // A lone "-" and an empty argument count as positionals.
    if (onlyPositional || argument.size() < 2 || argument[0] != '-') {
      positional_.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyPositional = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    // Only the first '=' splits, so "--table=a=b" has the value "a=b". Short options are not
    // split.
    if (const size_t eq = argument.find('='); argument.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = argument.substr(eq + 1);
      argument.resize(eq);
    }
    if (const auto shortName = spec.shortNames.find(argument); shortName != spec.shortNames.end()) {
      argument = shortName->second;
    }
    if (spec.flags.count(argument) != 0) {
      if (inlineValue) {
        error = "option " + argument + " takes no value";
        return false;
      }
      flags_.insert(argument);
    } else if (spec.valued.count(argument) != 0) {
      if (!inlineValue) {
        if (i + 1 >= arguments.size()) {
          error = "option " + argument + " needs a value";
          return false;
        }
        // The next argument is taken as it stands, even when it begins with '-'.
        inlineValue = arguments[++i];
      }
      values_[argument] = *inlineValue;
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  return true;
}

bool ParsedArguments::Has(const std::string& name) const { return flags_.count(name) != 0 || values_.count(name) != 0; }

std::optional<std::string> ParsedArguments::Value(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tavrin::cli
