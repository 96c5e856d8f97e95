// Feeds arbitrary bytes to the container reader and the string lookup: a
// short, truncated or lying file must never crash or read out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "container/PdbFile.h"
#include "desktop/app/core/ResourceStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tavrin-fuzz-container-" + std::to_string(getpid()) + ".pdb";
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  } else {
    return 0;
  }
  tavrin::CPdbFile file;
  if (file.Open(path)) {
    const uint16_t count = file.GetRecordCount();
    for (uint32_t i = 0; i < count && i < 64; ++i) {
      file.Seek(file.GetRecordOffset(static_cast<uint16_t>(i)));
      file.ReadUInt16BE();
      file.ReadStringMax(255);
      file.ReadTimestamp();
    }
  }
  for (uint16_t id : {1, 10, 1009}) tavrin::LookupStringInFile(path, id, true);
  return 0;
}
