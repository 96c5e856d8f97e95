/*
 * Wraps a POSIX descriptor in a stdio stream and reports failure through return values. Open
 * checks the descriptor before handing it to Attach, which makes the stream; from then on file_
 * being non-null is what marks the object as open. Reads, writes and seeks share the stream's one
 * position.
 */
#include "container/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

CFile::~CFile() { Close(); }

bool CFile::Open(const std::string& path, Mode mode) {
  Close();
  int flags = O_CLOEXEC | O_NONBLOCK;
  flags |= mode == Mode::Read ? O_RDONLY : O_RDWR;
  if (mode == Mode::Create) flags |= O_CREAT;
  // O_NONBLOCK: opening a pipe would otherwise wait for its other end. Only
  // a regular file is kept (a folder, a pipe or a device is not a file),
  // and only then is a file made empty for Create.
  const int descriptor = ::open(path.c_str(), flags, 0666);
  if (descriptor < 0) return false;
  struct stat info {};
  // The checks use the descriptor, not the path, so they concern the very file that was opened.
  // O_NONBLOCK is cleared once it has served its purpose.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (mode == Mode::Create && ftruncate(descriptor, 0) != 0)) {
    ::close(descriptor);
    return false;
  }
  return Attach(descriptor, path, mode);
}

bool CFile::Attach(int descriptor, const std::string& path, Mode mode) {
  Close();
  // "r+b" serves Create too, because Open has already emptied the file; Attach itself truncates
  // nothing.
  file_ = fdopen(descriptor, mode == Mode::Read ? "rb" : "r+b");
  if (file_ == nullptr) {
    ::close(descriptor);
    return false;
  }
  path_ = path;
  return true;
}

// The order matters: fsync covers just what the kernel holds, so the stdio buffer must go there
// first.
bool CFile::Sync() { return file_ != nullptr && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0; }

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
  // Bytes still in the stdio buffer are not counted in st_size until they are flushed.
  std::fflush(file_);
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

size_t CFile::Read(void* buffer, size_t count) {
  if (file_ == nullptr || count == 0) return 0;
  return std::fread(buffer, 1, count, file_);
}

// On a stream open both ways, C requires a Seek or Flush between a write and a following read.
bool CFile::Write(const void* buffer, size_t count) {
  if (file_ == nullptr) return false;
  if (count == 0) return true;
  return std::fwrite(buffer, 1, count, file_) == count;
}

bool CFile::Flush() { return file_ != nullptr && std::fflush(file_) == 0; }

}  // namespace tavrin
