#include <cstdlib>

#include "desktop/app/core/ResourceStrings.h"
#include "tools/tavrin-cli/Commands.h"

namespace tavrin::cli {

int RunString(const Arguments& arguments, CommandIo& io) {
  static const char* kUsage = "usage: tavrin-cli string FILE ID [--raw]\n";
  ParsedArguments parsed;
  std::string error;
  OptionSpec spec;
  spec.flags = {"--raw"};
  if (!parsed.Parse(arguments, spec, error) || parsed.Positional().size() != 2) {
    io.err += (error.empty() ? "" : error + "\n") + kUsage;
    return 2;
  }
  const std::string& idText = parsed.Positional()[1];
  char* end = nullptr;
  const unsigned long id = std::strtoul(idText.c_str(), &end, 10);
  if (idText.empty() || *end != '\0' || id > 65535) {
    io.err += "ID must be a number from 0 to 65535, not '" + idText + "'\n" + kUsage;
    return 2;
  }
  io.out += LookupStringInFile(parsed.Positional()[0], static_cast<uint16_t>(id), !parsed.Has("--raw"));
  io.out += "\n";
  return 0;
}

}  // namespace tavrin::cli
