/*
 * Tests a name rule by rule and returns the first broken rule's message; control characters go
 * first, so messages quoting the name stay on one line.
 */
#include "desktop/handheld/DatabaseName.h"

namespace tavrin {

std::string CheckDatabaseName(const std::string& name) {
  const std::string quoted = "The database name \"";
  for (const char c : name) {
    // Without the cast a UTF-8 byte could be negative and pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) return "The database name must not hold a NUL character.";
    if (byte < 0x20 || byte == 0x7F) {
      return "The database name must not hold a line break, a tab or another control character.";
    }
  }
  if (name.find('/') != std::string::npos) {
    return quoted + name + "\" must not hold '/': it becomes a file name on the handheld.";
  }
  if (name.find("..") != std::string::npos) {
    return quoted + name + "\" must not hold '..': it becomes a file name on the handheld.";
  }
  return {};
}

}  // namespace tavrin
