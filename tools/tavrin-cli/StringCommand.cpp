/*
 * Prints one text from a string database, chosen by a numeric ID. The ID is checked in full before
 * the lookup.
 */
#include <cstdlib>

#include "desktop/app/core/ResourceStrings.h"
#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {

const CommandDef kStringCommand = {
    "string",
    {"[--raw] FILE ID"},
    "one text of a string database, looked up as the program does",
    "ID is a number from 0 to 65535. The text is printed with its escapes (\\n, \\r, \\t) replaced, or as stored "
    "with --raw; a missing text prints an empty line.",
    {{"raw", 0, nullptr, "print the text as stored, escapes kept"}},
    2,
    2,
};

int RunString(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kStringCommand, parsed, io)) return *done;
  const std::string& idText = parsed.Positional()[1];
  char* end = nullptr;
  const unsigned long id = std::strtoul(idText.c_str(), &end, 10);
  // strtoul accepts more than an ID may be, hence the four tests. An empty text would give 0, "-1"
  // would wrap to a huge number, "12x" stops at the x, and 70000 is out of range.
  if (idText.empty() || idText[0] == '-' || *end != '\0' || id > 65535) {
    return UsageError(kStringCommand, "ID must be a number from 0 to 65535, not '" + idText + "'", io);
  }
  // The third argument asks for escapes to be replaced, so --raw turns it off.
  io.Out(LookupStringInFile(parsed.Positional()[0], static_cast<uint16_t>(id), !parsed.Has("--raw")) + "\n");
  return 0;
}

}  // namespace tavrin::cli
