#pragma once
// The source text of a backup copy comes from the device: every byte of it is
// outside input. Before anything is reopened it is taken apart and checked
// against the forms this program writes; anything else is refused.
#include <string>

#include "desktop/handheld/SourceBlock.h"

namespace tavrin {

struct StoredSource {
  enum class Form {
    Workbook,         // a workbook path, read through the spreadsheet program
    DesktopFile,      // "DSN=TAVRINDSN;DBQ=<path>;UID=<user>;PWD=": a file or folder
    NamedDataSource,  // a data source name
  };
  Form form = Form::NamedDataSource;
  // The workbook path, the file or folder (absolute and normal), or the data
  // source name.
  std::string location;
  std::string user;  // DesktopFile only; the password is never stored
};

// Takes the source text of a backup apart. False with a message for the user
// when it is not exactly one of the forms above: a path that is relative or
// not normal, a text with extra keys or a password, a data source name with
// characters ODBC does not allow in one, a NUL or another control character
// where none belongs.
bool ParseStoredSource(const SourceInformation& source, StoredSource& parsed, std::string& errorText);

}  // namespace tavrin
