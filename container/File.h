#pragma once
// A plain file on POSIX file calls, buffered through stdio. Every failure is
// a return value; nothing throws.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tavrin {

class CFile {
 public:
  enum class Mode {
    Read,       // existing file, reading only
    ReadWrite,  // existing file, reading and writing
    Create,     // new or truncated file, reading and writing
  };

  CFile() = default;
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens a regular file; anything else (a folder, a pipe, a device) is
  // refused at once, without blocking.
  bool Open(const std::string& path, Mode mode);
  // Takes over an open descriptor (one made with mkstemp, say) as the file at
  // path; the descriptor is closed with the file, or at once on failure.
  bool Attach(int descriptor, const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& GetFilePath() const { return path_; }

  // Absolute seek from the start. Seeking past the end is allowed; reads
  // there return nothing.
  bool Seek(uint64_t offset);
  uint64_t GetPosition() const;
  uint64_t GetLength() const;

  // Reads up to count bytes at the current position; returns the count read.
  size_t Read(void* buffer, size_t count);
  // Writes all bytes or returns false.
  bool Write(const void* buffer, size_t count);
  bool Flush();
  // Flushes and asks the system to put the bytes on the disk.
  bool Sync();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace tavrin
