#include <functional>
#include <map>

#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {

int RunCommand(const Arguments& arguments, CommandIo& io) {
  static const std::map<std::string, std::function<int(const Arguments&, CommandIo&)>> kCommands = {
      {"dump", RunDump},
      {"string", RunString},
      {"show", RunShow},
      {"export", RunExport},
      {"restore", RunRestore},
  };
  static const char* kUsage =
      "usage: tavrin-cli COMMAND [ARGUMENTS]\n"
      "commands:\n"
      "  dump FILE               header and record list of a handheld database\n"
      "  string FILE ID [--raw]  one text of a string database\n"
      "  show FILE [--transfer]  fields, source and rows (CSV) of a table database\n"
      "  export SOURCE (--table NAME | --sql QUERY) -o FILE.pdb [--name NAME] [--edition 0-4]\n"
      "         [--user USER] [--password-stdin]\n"
      "  export FILE.xls --automation --table SHEET -o FILE.pdb [--name NAME] [--edition 0-4]\n"
      "                          a desktop table as a handheld table database (a sheet\n"
      "                          read through the spreadsheet application with --automation)\n"
      "  restore BACKUP.pdb [--user USER] [--password-stdin]\n"
      "                          a backup copy written back into its desktop table\n";
  if (arguments.empty()) {
    io.err += kUsage;
    return 2;
  }
  const auto command = kCommands.find(arguments[0]);
  if (command == kCommands.end()) {
    io.err += "unknown command '" + arguments[0] + "'\n" + kUsage;
    return 2;
  }
  return command->second(Arguments(arguments.begin() + 1, arguments.end()), io);
}

}  // namespace tavrin::cli
