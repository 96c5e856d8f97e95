#pragma once
// The edition comes from the edition library beside the program
// ("TavrinDLL.dll", i.e. TavrinDLL.so here), loaded by full path from the
// working folder for each call, looked up by export name, called once and
// freed again.
#include <cstdint>
#include <string>

namespace tavrin {

inline constexpr const char* kEditionLibraryName = "TavrinDLL.dll";

enum : uint8_t {
  kEditionWindowsMobile = 0,
  kEditionPalm = 1,
  kEditionNokia = 2,
  kEditionFileOnly = 3,
  kEditionBlackBerry = 4,
};

// GetApplicationType of the library; 0 when the library or the export is
// missing.
uint8_t ReadEdition(const std::string& workingFolder);
// GetApplicationShortName; empty when the library or the export is missing.
std::string ReadEditionShortName(const std::string& workingFolder);
// GetApplicationVersion / GetApplicationLink, same rules.
std::string ReadEditionVersion(const std::string& workingFolder);
std::string ReadEditionLink(const std::string& workingFolder);

}  // namespace tavrin
