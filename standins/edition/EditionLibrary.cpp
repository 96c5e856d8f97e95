// The edition library: tells the program which handheld platform this build
// serves and what the edition is called. Built once per edition.
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 52;

void CopyText(char* buffer, const char* text) {
  if (buffer == nullptr) return;
  std::strncpy(buffer, text, kBufferSize - 1);
  buffer[kBufferSize - 1] = '\0';
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint8_t GetApplicationType() { return TAVRIN_EDITION_VALUE; }

__attribute__((visibility("default"))) void GetApplicationShortName(char* buffer) {
  CopyText(buffer, TAVRIN_EDITION_SHORT_NAME);
}

__attribute__((visibility("default"))) void GetApplicationVersion(char* buffer) {
  CopyText(buffer, TAVRIN_EDITION_VERSION);
}

__attribute__((visibility("default"))) void GetApplicationLink(char* buffer) { CopyText(buffer, "http://localhost/tavrin"); }

}  // extern "C"
