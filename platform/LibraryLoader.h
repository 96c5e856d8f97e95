#pragma once
// Libraries outside the program that are optional at run time are loaded by
// name and each function is looked up just before it is used. A missing
// library or function is a result (null), never a crash.
#include <string>
#include <string_view>

namespace tavrin {

class CLoadedLibrary {
 public:
  CLoadedLibrary() = default;
  ~CLoadedLibrary();
  CLoadedLibrary(const CLoadedLibrary&) = delete;
  CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;
  CLoadedLibrary(CLoadedLibrary&& other) noexcept;
  CLoadedLibrary& operator=(CLoadedLibrary&& other) noexcept;

  // Loads by full path, or for a bare name (no '/') from workingFolder first
  // and then from the loader path. The name is a Windows name or a platform
  // one; it passes through PlatformFileName.
  bool Load(std::string_view name, std::string_view workingFolder = {});
  void Free();
  bool IsLoaded() const { return handle_ != nullptr; }

  // The address of an export, or null.
  void* Symbol(const char* exportName) const;

  template <typename Function>
  Function Lookup(const char* exportName) const {
    return reinterpret_cast<Function>(Symbol(exportName));
  }

  // Why the last Load failed (the loader's own text).
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace tavrin
