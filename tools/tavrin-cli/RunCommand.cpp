#include <cstdint>
#include <functional>
#include <map>

#include "tools/tavrin-cli/Commands.h"

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "0"
#endif

namespace tavrin::cli {
namespace {

using Runner = int (*)(const Arguments&, CommandIo&);

const std::map<std::string, Runner>& Runners() {
  static const std::map<std::string, Runner> kRunners = {
      {kDumpCommand.name, RunDump},       {kStringCommand.name, RunString},   {kShowCommand.name, RunShow},
      {kExportCommand.name, RunExport},   {kRestoreCommand.name, RunRestore},
      {kVerifyCommand.name, RunVerify},   {kSendCommand.name, RunSend},       {kDevicesCommand.name, RunDevices},
      {kRunCommand.name, RunJob},
  };
  return kRunners;
}

int ProgramUsageError(const std::string& reason, CommandIo& io) {
  io.Error(reason);
  io.ErrRaw(std::string("usage: ") + kProgramName + " [--help] [--version] COMMAND [ARGUMENTS]\n");
  io.ErrRaw(std::string("Try '") + kProgramName + " --help' for more information.\n");
  return kExitUsage;
}

}  // namespace

const std::vector<const CommandDef*>& AllCommands() {
  static const std::vector<const CommandDef*> kAll = {&kExportCommand, &kRunCommand, &kVerifyCommand, &kSendCommand,
                                                      &kDevicesCommand, &kShowCommand,  &kDumpCommand,
                                                      &kStringCommand, &kRestoreCommand};
  return kAll;
}

std::string ProgramHelp() {
  std::string text = std::string("usage: ") + kProgramName + " [--help] [--version] COMMAND [ARGUMENTS]\n";
  text += "\nHandheld table databases from desktop data, without the window: export, check, send and inspect.\n";
  text += "\ncommands:\n";
  for (const CommandDef* command : AllCommands()) {
    std::string line = std::string("  ") + command->name;
    line += std::string(line.size() < 12 ? 12 - line.size() : 1, ' ');
    text += line + command->summary + "\n";
  }
  text += "  help      the help of a command (the same as COMMAND --help)\n";
  text += "\noptions:\n";
  text += "  -h, --help     show this help and exit\n";
  text += "      --version  show the version and exit\n";
  text += std::string("\nRun '") + kProgramName + " COMMAND --help' for the options of a command.\n";
  text += "Exit status: 0 done, 1 failed, 2 wrong command line, 3 the check found differences.\n";
  return text;
}

std::string ProgramVersion() { return std::string(kProgramName) + " " + TAVRIN_VERSION + "\n"; }

int RunCommand(const Arguments& arguments, CommandIo& io) {
  // The program's own options come before the command.
  static const CommandDef kProgram = {
      "", {}, "", "", {{"version", 0, nullptr, "show the version and exit"}}, 0, SIZE_MAX, true};
  ParsedArguments global;
  std::string error;
  if (!ParseArguments(arguments, kProgram, global, error)) return ProgramUsageError(error, io);
  if (global.HelpAsked()) {
    io.Out(ProgramHelp());
    return 0;
  }
  if (global.Has("--version")) {
    io.Out(ProgramVersion());
    return 0;
  }
  const Arguments& operands = global.Positional();
  if (operands.empty()) return ProgramUsageError("no command given", io);
  const std::string& name = operands[0];
  const Arguments rest(operands.begin() + 1, operands.end());
  if (name == "help") {
    if (rest.empty()) {
      io.Out(ProgramHelp());
      return 0;
    }
    for (const CommandDef* command : AllCommands()) {
      if (rest.size() == 1 && rest[0] == command->name) {
        io.Out(CommandHelp(*command));
        return 0;
      }
    }
    return ProgramUsageError("help: no command '" + rest[0] + "'", io);
  }
  const auto runner = Runners().find(name);
  if (runner == Runners().end()) return ProgramUsageError("unknown command '" + name + "'", io);
  return runner->second(rest, io);
}

}  // namespace tavrin::cli
