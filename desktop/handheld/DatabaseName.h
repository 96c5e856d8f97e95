#pragma once
// The name of a handheld database, as the user types it in the main window
// or gives it on the command line: it is stored in the file's header and
// becomes the name of the file on the handheld and in staging folders, so it
// must never lead out of a folder or break a line.
#include <string>

namespace tavrin {

// Empty when the name may be used; otherwise the message for the user. A
// name holding '/', "..", a control character (a line break, a tab) or NUL
// is refused.
std::string CheckDatabaseName(const std::string& name);

}  // namespace tavrin
