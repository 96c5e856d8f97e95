#pragma once
// Which library reads a desktop file: the driver registered under the name of
// the file's kind when its library is there, else the program's own
// desktop-file driver found beside the program, so that files open on a
// machine where nothing was registered.
#include <cstdint>
#include <string>

namespace tavrin {

// File name of the program's own desktop-file driver.
inline constexpr const char* kDesktopDriverLibrary = "libtavrinodbc.so";

struct DesktopDriverChoice {
  // The DRIVER value: a registered driver name, or the path of the library.
  std::string driver;
  // Set when driver is a path: the kind of file ("Access", "Excel", "dBase",
  // "Text") for the FileKind key, since the driver then cannot tell it by
  // the name it was registered under.
  std::string fileKind;
};

// The driver for a source kind (1 to 5), looked for as above; libraryFolder
// is where the program's own library stands (the program's folder). False
// with a message that says what is missing and how to fix it.
bool FindDesktopDriver(uint8_t fileType, const std::string& libraryFolder, DesktopDriverChoice& choice,
                       std::string& errorText);

}  // namespace tavrin
