/*
 * Keeps keys and their string values in one INI-like text file. Nothing is cached: a read parses
 * the whole file with Load, and a change goes through Modify, which locks, loads, edits and
 * rewrites it. A section name is the full key path, so a subkey is a section of its own and its
 * parent need not exist. Key paths and value names are checked before use because Serialise writes
 * them unescaped. Reads take no lock and rely on WriteFileAtomically to replace the file in one
 * step.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/UserFolders.h"

namespace tavrin {
namespace {

// Vectors keep sections and values in file order, so a rewrite does not shuffle them.
struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;
};
using Store = std::vector<Section>;

// Folds only A to Z, so the result does not depend on the locale, and other bytes, such as those
// of UTF-8 letters, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool HasControl(std::string_view text) {
  // Unsigned, because bytes from 0x80 up could be negative as plain char and would then count as
  // control characters.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Values may hold any text: the backslash, line feed and carriage return are
// escaped so that one value stays on one line.
std::string EscapeValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

// Works from left to right and takes each pair whole, so two backslashes followed by n give one
// backslash and an n, not a line feed. An unknown pair such as \t, or a single backslash at the
// end, is kept as it stands.
std::string UnescapeValue(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == 'n' || next == 'r') {
        out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : '\\');
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

Store Load(const std::string& path) {
  Store store;
  // A file that cannot be opened ends the loop at once and gives an empty store, which is how the
  // first write begins.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    // Drops the line ending of a CRLF file; a carriage return inside a value is stored escaped, so
    // it is not touched.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) {
        current = nullptr;  // a broken header: skip its entries
        continue;
      }
      store.push_back({line.substr(1, close - 1), {}});
      // Points into store and is set again after each push_back, which may move the sections.
      current = &store.back();
      continue;
    }
    const size_t equals = line.find('=');
    if (current == nullptr || equals == std::string::npos) continue;
    // Splits at the first '=', which a valid name cannot hold: "a=b=c" gives the name "a" and the
    // value "b=c".
    current->values.emplace_back(line.substr(0, equals), UnescapeValue(std::string_view(line).substr(equals + 1)));
  }
  return store;
}

// Writes only what Load kept, so comment lines in the file are gone after the first change.
std::string Serialise(const Store& store) {
  std::string out;
  for (const auto& section : store) {
    out += "[" + section.name + "]\n";
    for (const auto& [name, value] : section.values) out += name + "=" + EscapeValue(value) + "\n";
    out += "\n";
  }
  return out;
}

Section* FindSection(Store& store, std::string_view keyPath) {
  for (auto& section : store) {
    if (SameName(section.name, keyPath)) return &section;
  }
  return nullptr;
}

const Section* FindSection(const Store& store, std::string_view keyPath) {
  // The cast only reuses the search above, which changes nothing, and the result is const again.
  return FindSection(const_cast<Store&>(store), keyPath);
}

// Holds an advisory lock beside the store while a change is read, made and
// written, so that two writers do not lose each other's changes.
class CStoreLock {
 public:
  explicit CStoreLock(const std::string& storePath) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path(), ignored);
    // The lock has its own file because a store replaced by renaming would leave the lock on the
    // old file, where later writers would not meet it.
    fd_ = ::open((storePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits without a time limit until the other holder closes its descriptor.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~CStoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  CStoreLock(const CStoreLock&) = delete;
  CStoreLock& operator=(const CStoreLock&) = delete;

 private:
  int fd_ = -1;
};

template <typename Change>
bool Modify(const std::string& path, Change change) {
  CStoreLock lock(path);
  Store store = Load(path);
  // A change that returns false leaves the file unwritten; the caller sees the same false as for a
  // failed write.
  if (!change(store)) return false;
  std::string error;
  return WriteFileAtomically(path, Serialise(store), 0600, error);
}

}  // namespace

std::string DefaultRegistryPath() { return ConfigHomeFolder() + "/tavrin/registry.ini"; }

bool IsValidRegistryKeyPath(std::string_view keyPath) {
  // A ']' would end the section header early, and a line feed would split it over two lines.
  if (keyPath.empty() || HasControl(keyPath) || keyPath.find(']') != std::string_view::npos) return false;
  if (keyPath.front() == '\\' || keyPath.back() == '\\') return false;
  return keyPath.find("\\\\") == std::string_view::npos;
}

bool IsValidRegistryValueName(std::string_view valueName) {
  if (valueName.empty() || HasControl(valueName) || valueName.find('=') != std::string_view::npos) return false;
  const char first = valueName.front();
  // Load would take a line starting with '[' as a header and one starting with ';' or '#' as a
  // comment, so such a value would be lost on the next read.
  return first != '[' && first != ';' && first != '#' && first != ' ';
}

CRegistry::CRegistry(std::string filePath) : filePath_(std::move(filePath)) {}

bool CRegistry::CreateKey(std::string_view keyPath) {
  if (!IsValidRegistryKeyPath(keyPath)) return false;
  if (KeyExists(keyPath)) return true;
  return Modify(filePath_, [&](Store& store) {
    // Looked up again under the lock, as another writer may have added the key since KeyExists
    // ran.
    if (FindSection(store, keyPath) == nullptr) store.push_back({std::string(keyPath), {}});
    return true;
  });
}

bool CRegistry::KeyExists(std::string_view keyPath) const {
  if (!IsValidRegistryKeyPath(keyPath)) return false;
  // The temporary store lives until the end of this statement, so the pointer may be tested here
  // but not kept.
  return FindSection(Load(filePath_), keyPath) != nullptr;
}

std::optional<std::string> CRegistry::ReadString(std::string_view keyPath, std::string_view valueName) const {
  if (!IsValidRegistryKeyPath(keyPath) || !IsValidRegistryValueName(valueName)) return std::nullopt;
  const Store store = Load(filePath_);
  const Section* section = FindSection(store, keyPath);
  if (section == nullptr) return std::nullopt;
  for (const auto& [name, value] : section->values) {
    if (SameName(name, valueName)) return value;
  }
  return std::nullopt;
}

bool CRegistry::WriteString(std::string_view keyPath, std::string_view valueName, std::string_view value) {
  if (!IsValidRegistryKeyPath(keyPath) || !IsValidRegistryValueName(valueName)) return false;
  // The value itself needs no check, since EscapeValue keeps its line breaks off the line; a
  // missing key is created along the way.
  return Modify(filePath_, [&](Store& store) {
    Section* section = FindSection(store, keyPath);
    if (section == nullptr) {
      store.push_back({std::string(keyPath), {}});
      // Taken after the push_back, which may have moved the sections.
      section = &store.back();
    }
    for (auto& [name, old] : section->values) {
      if (SameName(name, valueName)) {
        // Only the value changes; the name keeps the spelling it was first stored with.
        old = value;
        return true;
      }
    }
    section->values.emplace_back(std::string(valueName), std::string(value));
    return true;
  });
}

bool CRegistry::DeleteValue(std::string_view keyPath, std::string_view valueName) {
  if (!IsValidRegistryKeyPath(keyPath) || !IsValidRegistryValueName(valueName)) return false;
  return Modify(filePath_, [&](Store& store) {
    Section* section = FindSection(store, keyPath);
    if (section == nullptr) return false;
    for (auto it = section->values.begin(); it != section->values.end(); ++it) {
      if (SameName(it->first, valueName)) {
        // The erase makes the iterator invalid, so the loop is left at once.
        section->values.erase(it);
        return true;
      }
    }
    return false;
  });
}

bool CRegistry::DeleteKey(std::string_view keyPath) {
  if (!IsValidRegistryKeyPath(keyPath)) return false;
  return Modify(filePath_, [&](Store& store) {
    // The closing backslash limits the test to real subkeys: for the key A\B, a section A\B\C
    // blocks the deletion but A\Bee does not.
    const std::string prefix = std::string(keyPath) + "\\";
    for (const auto& section : store) {
      if (section.name.size() > prefix.size() && SameName(std::string_view(section.name).substr(0, prefix.size()), prefix))
        return false;
    }
    for (auto it = store.begin(); it != store.end(); ++it) {
      if (SameName(it->name, keyPath)) {
        store.erase(it);
        return true;
      }
    }
    return false;
  });
}

// Names come in file order and as stored; an invalid, missing or empty key gives an empty list.
std::vector<std::string> CRegistry::ValueNames(std::string_view keyPath) const {
  std::vector<std::string> names;
  if (!IsValidRegistryKeyPath(keyPath)) return names;
  const Store store = Load(filePath_);
  if (const Section* section = FindSection(store, keyPath)) {
    for (const auto& entry : section->values) names.push_back(entry.first);
  }
  return names;
}

}  // namespace tavrin
