// Lookups in string databases: the program's own Resources.rs, and a header
// alone that claims 65,535 records (each entry then lies beyond the end of
// the file). Prints the time per lookup.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "container/PdbHeader.h"
#include "desktop/app/core/ResourceStrings.h"

namespace {

double MicrosecondsPerLookup(const std::string& path, uint16_t id, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  size_t found = 0;
  for (int i = 0; i < rounds; ++i) found += tavrin::LookupStringInFile(path, id, true).size();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  if (found == static_cast<size_t>(-1)) std::puts("");
  return spent.count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string claims = "/tmp/tavrin-bench-claims-" + std::to_string(::getpid()) + ".rs";
  unsigned char header[tavrin::kPdbHeaderSize];
  tavrin::BuildHeader(header, "Claims", 65535, 0);
  std::ofstream(claims, std::ios::binary).write(reinterpret_cast<char*>(header), sizeof header);
  std::printf("78-byte file claiming 65535 records: %.1f us per lookup (id not found)\n",
              MicrosecondsPerLookup(claims, 1009, 20));
  ::unlink(claims.c_str());
  if (argc > 1) {
    std::printf("%s: %.1f us per lookup of id 1009\n", argv[1], MicrosecondsPerLookup(argv[1], 1009, 1000));
  }
  return 0;
}
