#pragma once
// The office plugin as the workbook classes use it: found beside the program
// (or where it is pointed to), loaded at run time, each export looked up just
// before it is called. When it is missing, the office cannot be driven.
#include <string>

#include "desktop/db/workbook/OfficePluginAbi.h"
#include "platform/LibraryLoader.h"

namespace tavrin {

// File name of the plugin.
inline constexpr const char* kOfficePluginName = "libtavrin_office_uno.so";

class COfficePlugin {
 public:
  // location: the plugin file, or a folder holding it; empty looks in the
  // running program's folder, then the current directory, then the loader
  // path. False (and the loader's reason) when it cannot be loaded or is of
  // another interface version.
  bool Load(const std::string& location, std::string& error);
  void Free() { library_.Free(); }
  bool IsLoaded() const { return library_.IsLoaded(); }

  // The export, or null.
  template <typename Function>
  Function Get(const char* exportName) const {
    return library_.Lookup<Function>(exportName);
  }

 private:
  CLoadedLibrary library_;
};

}  // namespace tavrin
