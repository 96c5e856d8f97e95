/*
 * Maps a regular file read-only into memory and shares it through a shared_ptr whose last owner
 * unmaps it. Open gives back nullptr and a message when the path cannot be opened, is not a
 * regular file or cannot be mapped.
 */
#include "odbc-driver/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavrin {

CMappedFile::~CMappedFile() {
  if (data_ && size_) munmap(data_, size_);
}

void CMappedFile::ReleaseBefore(std::size_t offset) const {
  if (!data_) return;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounds down to whole pages, so the page that holds `offset` is kept: with 4096-byte pages, an
  // offset of 10000 releases 8192 bytes.
  std::size_t length = std::min(offset, size_) / page * page;
  if (length) madvise(data_, length, MADV_DONTNEED);
}

std::shared_ptr<CMappedFile> CMappedFile::Open(const std::string& path, std::string& error) {
  // Without O_NONBLOCK, opening a pipe waits for a writer; a regular file
  // reads the same either way.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "'" + path + "' is not a regular file";
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<CMappedFile> file(new CMappedFile);
  file->size_ = static_cast<std::size_t>(st.st_size);
  // mmap refuses a zero length, so an empty file stays unmapped and Data() is an empty view.
  if (file->size_ > 0) {
    void* p = mmap(nullptr, file->size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      error = "cannot read '" + path + "': " + std::strerror(errno);
      ::close(fd);
      file->size_ = 0;
      return nullptr;
    }
    madvise(p, file->size_, MADV_SEQUENTIAL);
    file->data_ = p;
  }
  ::close(fd);
  return file;
}

}  // namespace tavrin
