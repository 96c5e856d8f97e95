#include "tools/tavrin-cli/Commands.h"

int main(int argc, char** argv) {
  tavrin::cli::Arguments arguments(argv + 1, argv + argc);
  // Written as it happens, unbuffered: stdout and stderr keep their order.
  tavrin::cli::CommandIo io = tavrin::cli::CommandIo::ForProcess();
  return tavrin::cli::RunCommand(arguments, io);
}
