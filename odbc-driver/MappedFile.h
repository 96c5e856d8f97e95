#pragma once
// A whole file mapped read-only into memory.
#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

class CMappedFile {
 public:
  ~CMappedFile();
  // Maps `path`; nullptr with a message when it cannot be opened.
  static std::shared_ptr<CMappedFile> Open(const std::string& path, std::string& error);
  std::string_view Data() const { return {static_cast<const char*>(data_), size_}; }
  // Gives back the memory of the pages before `offset` (they are read from
  // the file again if touched), so that a sequential reader keeps only a
  // window of the file in memory.
  void ReleaseBefore(std::size_t offset) const;

 private:
  CMappedFile() = default;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tavrin
