/*
 * Holds the table of commands and hands each program call to its runner. Program() describes the
 * commands for parsing and help, and Runners() maps the same names to functions. A new command
 * must be entered in both.
 */
#include <map>

#include "tools/tavrin-cli/Commands.h"

#ifndef TAVRIN_VERSION
// Used only when the build does not define the version itself.
#define TAVRIN_VERSION "0"
#endif

namespace tavrin::cli {
namespace {

using Runner = int (*)(const Arguments&, CommandIo&);

// The map is built on the first call rather than at load time, so it does not depend on the order
// in which the command definitions of other source files are initialised.
const std::map<std::string, Runner>& Runners() {
  static const std::map<std::string, Runner> kRunners = {
      {kDumpCommand.name, RunDump},       {kStringCommand.name, RunString},   {kShowCommand.name, RunShow},
      {kExportCommand.name, RunExport},   {kRestoreCommand.name, RunRestore}, {kVerifyCommand.name, RunVerify},
      {kSendCommand.name, RunSend},       {kDevicesCommand.name, RunDevices}, {kRunCommand.name, RunJob},
  };
  return kRunners;
}

const ProgramDef& Program() {
  static const ProgramDef kProgram = {
      kProgramName,
      TAVRIN_VERSION,
      "Handheld table databases from desktop data, without the window: export, check, send and inspect.",
      {},
      {&kExportCommand, &kRunCommand, &kVerifyCommand, &kSendCommand, &kDevicesCommand, &kShowCommand, &kDumpCommand,
       &kStringCommand, &kRestoreCommand},
      "Exit status: 0 done, 1 failed, 2 wrong command line, 3 the check found differences.",
  };
  return kProgram;
}

}  // namespace

const std::vector<const CommandDef*>& AllCommands() { return Program().commands; }

std::string ProgramHelp() { return tavrin::ProgramHelp(Program()); }

int RunCommand(const Arguments& arguments, CommandIo& io) {
  const ProgramCall call = ParseProgramCall(Program(), arguments, io);
  // An exit code means the parser has already settled the call, so call.command is used only past
  // this point.
  if (call.exitCode) return *call.exitCode;
  // at() throws for a name that Program() lists but Runners() lacks.
  return Runners().at(call.command->name)(call.arguments, io);
}

}  // namespace tavrin::cli
