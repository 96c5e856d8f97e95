/*
 * Reopens the desktop source of a backup copy with the login given on the command line, and turns
 * each failure into a message on io.
 */
#include "tools/tavrin-cli/SourceReopen.h"

#include <iostream>

#include "desktop/db/ConnectText.h"
#include "desktop/handheld/RestoreSession.h"

namespace tavrin::cli {

std::string ReadPasswordLine() {
  std::string password;
  std::getline(std::cin, password);
  // getline removes only the line feed, so input with CR LF line ends would leave a carriage
  // return in the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

bool ReopenForCommand(CRestoreSourceHost& host, const SourceInformation& source, const ParsedArguments& parsed,
                      CommandIo& io) {
  const auto user = parsed.Value("--user");
  const bool passwordGiven = parsed.Has("--password-stdin");
  // Read once, before the source is opened, whether or not it then asks for a login.
  const std::string password = passwordGiven ? ReadPasswordLine() : std::string();
  // The login the source asks for comes from the command line.
  LoginPrompt login = [&](std::string& typedUser, std::string& typedPassword) {
    // With neither option given there is no login to offer. A password without --user goes with an
    // empty user name.
    if (!user && !passwordGiven) return false;
    typedUser = user.value_or("");
    typedPassword = password;
    return true;
  };
  std::string refusal;
  switch (ReopenBackupSource(host, source, login, &refusal)) {
    case ReopenResult::Opened: return true;
    case ReopenResult::Refused:
      io.Error(refusal);
      return false;
    case ReopenResult::NothingToOpen:
      io.Error("the desktop file of the backup copy is gone: " + GetConnectDatabasePath(source.sourceText));
      return false;
    case ReopenResult::Failed: break;
  }
  io.Error("Database Connection " + source.tableName + " Failed");
  return false;
}

}  // namespace tavrin::cli
