#pragma once
// The command line of tavrin-cli: the shared parser and output streams under
// the program's name.
#include "platform/CommandLine.h"

namespace tavrin::cli {

inline constexpr const char* kProgramName = "tavrin-cli";

using tavrin::CommandDef;
using tavrin::OptionDef;
using tavrin::ParsedArguments;
using tavrin::kExitFailure;
using tavrin::kExitUsage;

// Streams with "tavrin-cli: " before every message; ForProcess writes to the
// process's standard output and error as it goes.
class CommandIo : public tavrin::CommandIo {
 public:
  CommandIo() : tavrin::CommandIo(kProgramName) {}
  static CommandIo ForProcess() { return CommandIo(true); }

 private:
  explicit CommandIo(bool process) : tavrin::CommandIo(kProgramName, process) {}
};

inline std::string CommandHelp(const CommandDef& command) { return tavrin::CommandHelp(kProgramName, command); }

}  // namespace tavrin::cli
