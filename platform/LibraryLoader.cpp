/*
 * Wraps one dlopen handle owned by its object: Load fills it, Symbol looks names up in it, and
 * Free or the destructor closes it, after which addresses taken from it must not be used.
 */
#include "platform/LibraryLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

#include "platform/FileNames.h"
#include "platform/Paths.h"

namespace tavrin {

CLoadedLibrary::~CLoadedLibrary() { Free(); }

CLoadedLibrary::CLoadedLibrary(CLoadedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

CLoadedLibrary& CLoadedLibrary::operator=(CLoadedLibrary&& other) noexcept {
  if (this != &other) {
    Free();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool CLoadedLibrary::Load(std::string_view name, std::string_view workingFolder) {
  // The old library goes first, so a failed Load leaves nothing loaded.
  Free();
  const std::string mapped = PlatformFileName(name);
  std::string path = mapped;
  if (mapped.find('/') == std::string::npos && !workingFolder.empty()) {
    const std::string local = JoinPath(workingFolder, mapped);
    struct stat info {};
    // A bare name not found in the folder stays bare, and dlopen then searches the loader path.
    if (stat(local.c_str(), &info) == 0) path = local;
  }
  // Clears any older message, so the text read after a failure belongs to this dlopen.
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
    return false;
  }
  error_.clear();
  return true;
}

void CLoadedLibrary::Free() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

void* CLoadedLibrary::Symbol(const char* exportName) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, exportName);
}

}  // namespace tavrin
