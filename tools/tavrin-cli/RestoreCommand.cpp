#include <iostream>

#include "desktop/db/ConnectText.h"
#include "desktop/handheld/PdbTableFile.h"
#include "desktop/handheld/RestoreSession.h"
#include "desktop/handheld/RestoreSourceHost.h"
#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {
namespace {

constexpr const char* kUsage =
    "usage: tavrin-cli restore BACKUP.pdb [--user USER] [--password-stdin]\n"
    "Writes a backup copy back into the desktop table it was made from. The user and password\n"
    "are used when the desktop source refuses the connection for want of a login.\n";

}  // namespace

int RunRestore(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  std::string error;
  OptionSpec spec;
  spec.flags = {"--password-stdin"};
  spec.valued = {"--user"};
  if (!parsed.Parse(arguments, spec, error) || parsed.Positional().size() != 1) {
    io.err += (error.empty() ? std::string() : error + "\n") + kUsage;
    return 2;
  }
  const std::string& path = parsed.Positional()[0];
  CPdbTableFile backup;
  if (!backup.Open(path)) {
    io.err += "cannot open " + path + "\n";
    return 1;
  }
  const SourceBlock block = backup.ReadSourceBlock();
  const SourceInformation& source = block.information;
  if (block.raw.empty() || !IsRestorableKind(source.kind)) {
    io.err += std::string(kNotValidBackupText) + "\n";
    return 1;
  }

  const auto user = parsed.Value("--user");
  std::string password;
  const bool passwordGiven = parsed.Has("--password-stdin");
  if (passwordGiven) {
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  }
  // The login the source asks for comes from the command line.
  LoginPrompt login = [&](std::string& typedUser, std::string& typedPassword) {
    if (!user && !passwordGiven) return false;
    typedUser = user.value_or("");
    typedPassword = password;
    return true;
  };

  CAppContext context;
  CRestoreSourceHost host(context);
  switch (ReopenBackupSource(host, source, login)) {
    case ReopenResult::Opened: break;
    case ReopenResult::NothingToOpen:
      io.err += "the desktop file of the backup copy is gone: " + GetConnectDatabasePath(source.sourceText) + "\n";
      return 1;
    case ReopenResult::Failed:
      io.err += "Database Connection " + source.tableName + " Failed\n";
      return 1;
  }
  const RestoreOutcome outcome = RestoreBackupInto(host, backup, source);
  std::string closeError;
  const bool kept = host.CloseSource(&closeError);
  if (!outcome.restored) {
    io.err += outcome.errorText + "\n";
    return 1;
  }
  if (!kept) {
    io.err += "the workbook could not be saved: " + closeError + "\n";
    return 1;
  }
  io.out += "restored " + std::to_string(outcome.rows) + " rows into " + source.tableName + "\n";
  return 0;
}

}  // namespace tavrin::cli
