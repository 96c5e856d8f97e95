#pragma once
// The commands of tavrin-cli. Each takes the arguments after the command
// name, writes to io and returns the process exit code (0 done, 1 failed,
// 2 wrong command line, 3 a checked export or verify found differences).
#include <string>
#include <vector>

#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

using Arguments = std::vector<std::string>;

// dump FILE: the container's header and record list.
extern const CommandDef kDumpCommand;
int RunDump(const Arguments& arguments, CommandIo& io);
// string FILE ID [--raw]: one text looked up as the program does.
extern const CommandDef kStringCommand;
int RunString(const Arguments& arguments, CommandIo& io);

// export SOURCE (--table NAME | --sql QUERY) -o FILE.pdb [...]: a desktop
// table or query result turned into a handheld table database.
extern const CommandDef kExportCommand;
int RunExport(const Arguments& arguments, CommandIo& io);
// show FILE [--transfer]: a table database as our reader sees it: fields,
// source information, rows as CSV of the display (or transfer) texts.
extern const CommandDef kShowCommand;
int RunShow(const Arguments& arguments, CommandIo& io);

// restore BACKUP.pdb [--user USER] [--password-stdin]: a backup copy
// written back into the desktop table it was made from.
extern const CommandDef kRestoreCommand;
int RunRestore(const Arguments& arguments, CommandIo& io);

// verify FILE.pdb: the file compared with the desktop table it was made from.
extern const CommandDef kVerifyCommand;
int RunVerify(const Arguments& arguments, CommandIo& io);

// send FILE.pdb [...]: the file handed to the device of the edition.
extern const CommandDef kSendCommand;
int RunSend(const Arguments& arguments, CommandIo& io);
// devices: the connected handhelds of the edition, one per line.
extern const CommandDef kDevicesCommand;
int RunDevices(const Arguments& arguments, CommandIo& io);

// run JOB: a saved export run again.
extern const CommandDef kRunCommand;
int RunJob(const Arguments& arguments, CommandIo& io);

// Every command, in the order the help lists them.
const std::vector<const CommandDef*>& AllCommands();

// The program's help (usage and the command list).
std::string ProgramHelp();

// The whole command line after the program name: the global options
// (--help, -h, --version), "help [COMMAND]", or a command and its
// arguments.
int RunCommand(const Arguments& arguments, CommandIo& io);

}  // namespace tavrin::cli
