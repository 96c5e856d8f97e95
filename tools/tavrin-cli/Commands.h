#pragma once
// The commands of tavrin-cli. Each takes the arguments after the command
// name, writes to io and returns the process exit code.
#include <string>
#include <vector>

#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

using Arguments = std::vector<std::string>;

// dump FILE: the container's header and record list.
int RunDump(const Arguments& arguments, CommandIo& io);
// string FILE ID [--raw]: one text looked up as the program does.
int RunString(const Arguments& arguments, CommandIo& io);

// export SOURCE (--table NAME | --sql QUERY) -o FILE.pdb [...]: a desktop
// table or query result turned into a handheld table database.
int RunExport(const Arguments& arguments, CommandIo& io);
// show FILE [--transfer]: a table database as our reader sees it: fields,
// source information, rows as CSV of the display (or transfer) texts.
int RunShow(const Arguments& arguments, CommandIo& io);

// restore BACKUP.pdb [--user USER] [--password-stdin]: a backup copy
// written back into the desktop table it was made from.
int RunRestore(const Arguments& arguments, CommandIo& io);

// Dispatches on the command name (arguments[0]); prints usage on error.
int RunCommand(const Arguments& arguments, CommandIo& io);

}  // namespace tavrin::cli
