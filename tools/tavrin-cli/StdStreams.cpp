/*
 * Moves data between the standard streams and files. Standard input is copied into a scratch file,
 * whose path InputPath returns in place of "-". The caller owns the scratch object and must keep
 * it for as long as it uses that path.
 */
#include "tools/tavrin-cli/StdStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tavrin::cli {
namespace {

// A handheld database addresses its records with 32-bit offsets.
constexpr uint64_t kLargestInput = 0xFFFFFFFFull;

// One write may take only part of the data: if 4,096 of 65,536 bytes are accepted, the loop goes
// on with the other 61,440. An interrupted call is repeated.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

CScratchFile::~CScratchFile() {
  // The path is set only after the file has been created, so a failed Create leaves nothing to
  // remove.
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool CScratchFile::Create(std::string& error) {
  const char* folder = std::getenv("TMPDIR");
  // TMPDIR is used only when it is an absolute path; unset, empty or relative values fall back to
  // /tmp.
  std::string pattern = std::string(folder != nullptr && folder[0] == '/' ? folder : "/tmp") + "/tavrin-cli.XXXXXX";
  // mkstemp replaces the X characters in place, so the pattern must be a writable string;
  // afterwards it holds the real name.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error = "cannot create a temporary file: " + std::string(std::strerror(errno));
    return false;
  }
  ::close(fd);
  path_ = pattern;
  return true;
}

bool CScratchFile::FillFromStandardInput(std::string& error) {
  if (!Create(error)) return false;
  // O_NOFOLLOW makes the open fail if the path has become a symbolic link.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = "cannot write a temporary file: " + std::string(std::strerror(errno));
    return false;
  }
  char buffer[65536];
  uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read standard input: " + std::string(std::strerror(errno));
      ok = false;
      break;
    }
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    // Tested before the block is written. The 64-bit total can pass the limit without wrapping:
    // 4,294,967,295 bytes are accepted and one more is refused.
    if (total > kLargestInput) {
      error = "standard input is larger than a handheld database can be";
      ok = false;
      break;
    }
    if (!WriteAll(fd, buffer, static_cast<size_t>(got))) {
      error = "cannot write a temporary file: " + std::string(std::strerror(errno));
      ok = false;
      break;
    }
  }
  ::close(fd);
  // After a failure the partly filled file stays until the scratch object is destroyed.
  return ok;
}

std::optional<std::string> InputPath(const std::string& operand, CScratchFile& scratch, CommandIo& io) {
  if (operand != kStandardStream) return operand;
  std::string error;
  if (!scratch.FillFromStandardInput(error)) {
    io.Error(error);
    return std::nullopt;
  }
  return scratch.Path();
}

bool CopyFileToOutput(const std::string& path, CommandIo& io, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    // The view points into buffer, which the next read overwrites.
    io.Out(std::string_view(buffer, static_cast<size_t>(got)));
  }
  ::close(fd);
  return ok;
}

std::string OperandName(const std::string& operand) {
  return operand == kStandardStream ? std::string("standard input") : operand;
}

}  // namespace tavrin::cli
