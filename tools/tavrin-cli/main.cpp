#include <iostream>

#include "tools/tavrin-cli/Commands.h"

int main(int argc, char** argv) {
  tavrin::cli::Arguments arguments(argv + 1, argv + argc);
  tavrin::cli::CommandIo io;
  const int code = tavrin::cli::RunCommand(arguments, io);
  std::cout << io.out;
  std::cerr << io.err;
  return code;
}
