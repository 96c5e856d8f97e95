// The phone suite's file transfer program, over the simulated device store.
// It takes one command line of pieces separated by '|':
//   /D:<folder on the phone>   e.g. \\C:\Data\ (the memory is found by its root)
//   /P:<file on the PC>        the file to copy; its own name is kept
//   /O:1                       an existing file of that name is overwritten
//   /S:<serial number>         the phone, by serial number
//   /I:<connection identifier> the phone, by connection when it has no serial
// Exit codes: 0 copied, 2 bad command line, 3 phone or folder not found,
// 4 memory full, 5 file exists and /O:1 not given, 6 cannot read or write.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "standins/devicestore/DeviceStore.h"

namespace fs = std::filesystem;
using namespace tavrin;

namespace {

struct Request {
  std::string folder, file, serial, connection;
  bool overwrite = false;
};

std::optional<Request> Parse(const std::string& line) {
  Request request;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find('|', start);
    if (end == std::string::npos) end = line.size();
    const std::string piece = line.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    if (piece.size() < 3 || piece[0] != '/' || piece[2] != ':') return std::nullopt;
    const std::string value = piece.substr(3);
    switch (piece[1]) {
      case 'D': request.folder = value; break;
      case 'P': request.file = value; break;
      case 'O': request.overwrite = value == "1"; break;
      case 'S': request.serial = value; break;
      case 'I': request.connection = value; break;
      default: return std::nullopt;
    }
  }
  if (request.folder.empty() || request.file.empty() || (request.serial.empty() && request.connection.empty())) {
    return std::nullopt;
  }
  return request;
}

int Fail(int code, const std::string& text) {
  std::fprintf(stderr, "File Transfer: %s\n", text.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  const auto request = Parse(line);
  if (!request) return Fail(2, "cannot read the command line \"" + line + "\"");

  const std::string store = DeviceStoreFolder();
  std::optional<StoredPhone> phone;
  for (const auto& candidate : ListStoredPhones(store)) {
    const bool match = !request->serial.empty() ? candidate.serial == request->serial
                                                : std::to_string(candidate.connection) == request->connection;
    if (match) {
      phone = candidate;
      break;
    }
  }
  if (!phone) return Fail(3, "the phone is not connected");

  // The folder's parts: the memory root, then folders below it.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= request->folder.size()) {
    size_t end = request->folder.find('\\', start);
    if (end == std::string::npos) end = request->folder.size();
    if (end > start) parts.push_back(request->folder.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return Fail(3, "no folder on the phone named");
  std::string type;
  if (phone->phone.present && parts[0] == phone->phone.root) type = "DEV";
  else if (phone->card.present && parts[0] == phone->card.root) type = "MMC";
  if (type.empty()) return Fail(3, "the phone has no memory " + parts[0]);
  std::string folder = StoredMemoryFolder(store, *phone, type);
  for (size_t i = 1; i < parts.size(); ++i) {
    if (!IsSafePathPart(parts[i])) return Fail(3, "the folder name " + parts[i] + " is not allowed");
    folder = JoinPath(folder, parts[i]);
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail(3, "the phone has no folder " + request->folder);

  const std::string name = fs::path(request->file).filename().string();
  if (!IsSafePathPart(name)) return Fail(6, "the file name " + name + " is not allowed");
  const auto size = fs::file_size(request->file, ec);
  if (ec) return Fail(6, "cannot read " + request->file);
  const std::string target = JoinPath(folder, name);
  uint64_t available = StoredMemoryFree(store, *phone, type);
  if (fs::is_regular_file(target, ec)) {
    if (!request->overwrite) return Fail(5, name + " exists on the phone");
    available += fs::file_size(target, ec);
  }
  if (size > available) return Fail(4, "the phone's memory is full");
  fs::copy_file(request->file, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return Fail(6, "cannot write " + target + ": " + ec.message());
  return 0;
}
