#pragma once
// Reopening the desktop source named by a handheld database's source
// information, as restore and verify do: the stored text is checked by the
// restore layer before anything is connected, and the login the source may
// ask for comes from --user and --password-stdin.
#include <string>

#include "desktop/handheld/RestoreSourceHost.h"
#include "desktop/handheld/SourceBlock.h"
#include "tools/tavrin-cli/CommandLine.h"

namespace tavrin::cli {

// The first line of standard input, without its line end.
std::string ReadPasswordLine();

// Opens source into host. False, with the message on io, when the desktop
// file is gone or the source refused.
bool ReopenForCommand(CRestoreSourceHost& host, const SourceInformation& source, const ParsedArguments& parsed,
                      CommandIo& io);

}  // namespace tavrin::cli
