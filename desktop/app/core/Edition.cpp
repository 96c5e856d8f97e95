/*
 * Fetches the edition number and the edition's texts from a library in the working folder. Each
 * public reader makes its own CLoadedLibrary, so no state is kept between calls. The three text
 * readers differ only in the export name they hand to CallTextExport, while ReadEdition calls an
 * export with another signature itself.
 */
#include "desktop/app/core/Edition.h"

#include <cstring>

#include "platform/FileNames.h"
#include "platform/LibraryLoader.h"
#include "platform/Paths.h"

namespace tavrin {
namespace {

constexpr size_t kTextExportBuffer = 52;

// The constant carries the .dll ending, so PlatformFileName adapts the name before it is joined to
// the folder.
bool LoadEditionLibrary(CLoadedLibrary& library, const std::string& workingFolder) {
  return library.Load(JoinPath(workingFolder, PlatformFileName(kEditionLibraryName)));
}

std::string CallTextExport(const std::string& workingFolder, const char* exportName) {
  CLoadedLibrary library;
  if (!LoadEditionLibrary(library, workingFolder)) return {};
  using TextExport = void (*)(char*);
  auto function = library.Lookup<TextExport>(exportName);
  if (function == nullptr) return {};
  char buffer[kTextExportBuffer] = {};
  function(buffer);
  // The export gets no length, so the last byte is set to zero: at most 51 characters are
  // returned.
  buffer[kTextExportBuffer - 1] = '\0';
  return buffer;
}

}  // namespace

uint8_t ReadEdition(const std::string& workingFolder) {
  CLoadedLibrary library;
  if (!LoadEditionLibrary(library, workingFolder)) return kEditionWindowsMobile;
  using TypeExport = uint8_t (*)();
  auto function = library.Lookup<TypeExport>("GetApplicationType");
  // A result of 0 can therefore mean Windows Mobile as well as a missing library or export.
  return function != nullptr ? function() : uint8_t{kEditionWindowsMobile};
}

std::string ReadEditionShortName(const std::string& workingFolder) {
  return CallTextExport(workingFolder, "GetApplicationShortName");
}

std::string ReadEditionVersion(const std::string& workingFolder) {
  return CallTextExport(workingFolder, "GetApplicationVersion");
}

std::string ReadEditionLink(const std::string& workingFolder) {
  return CallTextExport(workingFolder, "GetApplicationLink");
}

}  // namespace tavrin
