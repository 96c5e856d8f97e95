#include "container/File.h"

#include <sys/stat.h>

namespace tavrin {

CFile::~CFile() { Close(); }

bool CFile::Open(const std::string& path, Mode mode) {
  Close();
  const char* how = mode == Mode::Read ? "rb" : mode == Mode::ReadWrite ? "r+b" : "w+b";
  file_ = std::fopen(path.c_str(), how);
  if (file_ == nullptr) return false;
  // A folder opens with fopen on Linux; it is not a file.
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  path_ = path;
  return true;
}

void CFile::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

bool CFile::Seek(uint64_t offset) {
  if (file_ == nullptr) return false;
  return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

uint64_t CFile::GetPosition() const {
  if (file_ == nullptr) return 0;
  const off_t at = ftello(file_);
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

uint64_t CFile::GetLength() const {
  if (file_ == nullptr) return 0;
  std::fflush(file_);
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

size_t CFile::Read(void* buffer, size_t count) {
  if (file_ == nullptr || count == 0) return 0;
  return std::fread(buffer, 1, count, file_);
}

bool CFile::Write(const void* buffer, size_t count) {
  if (file_ == nullptr) return false;
  if (count == 0) return true;
  return std::fwrite(buffer, 1, count, file_) == count;
}

bool CFile::Flush() { return file_ != nullptr && std::fflush(file_) == 0; }

}  // namespace tavrin
