/*
 * Writes and reads application entries in the freedesktop.org desktop entry format and starts the
 * program an entry names. CreateShortcut fills a DesktopEntry and passes it to WriteDesktopEntry,
 * which stores it with WriteFileAtomically; StartDesktopEntry goes the other way, through
 * ReadDesktopEntry to StartProgram. The command line passes through two layers, argument quoting
 * inside string escaping, which ComposeExecValue applies and ParseExecValue undoes in reverse
 * order.
 */
#include "platform/DesktopEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/ProgramStart.h"

namespace tavrin {
namespace {

constexpr const char* kGroup = "[Desktop Entry]";

// Escapes of every string value: \s \n \t \r \\.
std::string EscapeString(const std::string& text) {
  // Spaces are written as they are; \s is only understood when reading. Doubling the backslash
  // keeps a literal "\n" in the text from being read back as a line end.
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

std::string UnescapeString(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An unknown escape such as "\q" and a backslash at the very end stay as they are. The
    // continue statements belong to the for loop and skip the push_back below.
    if (text[i] == '\\' && i + 1 < text.size()) {
      switch (text[i + 1]) {
        case 's': out.push_back(' '); ++i; continue;
        case 'n': out.push_back('\n'); ++i; continue;
        case 't': out.push_back('\t'); ++i; continue;
        case 'r': out.push_back('\r'); ++i; continue;
        case '\\': out.push_back('\\'); ++i; continue;
        default: break;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// An empty argument needs quotes too, or it would vanish between the separating spaces.
bool NeedsQuotes(const std::string& argument) {
  if (argument.empty()) return true;
  for (char c : argument) {
    if (std::string_view(" \t\n\r\"'\\><~|&;$*?#()`=").find(c) != std::string_view::npos) return true;
  }
  return false;
}

// Matches only a whole argument of two characters; the code in "--file=%f" is not recognised and
// stays in the text.
bool IsFieldCode(const std::string& argument) {
  return argument.size() == 2 && argument[0] == '%' &&
         std::string_view("fFuUdDnNickvm").find(argument[1]) != std::string_view::npos;
}

// "50%%" becomes "50%"; a single percent sign is kept.
std::string ReplaceDoublePercent(const std::string& argument) {
  std::string out;
  for (size_t i = 0; i < argument.size(); ++i) {
    out.push_back(argument[i]);
    if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
  }
  return out;
}

}  // namespace

// Percent signs are doubled first, then the argument is quoted, and the joined line is escaped
// last. A backslash therefore grows twice: a\b becomes "a\\b" when quoted and "a\\\\b" in the
// file.
std::string ComposeExecValue(const std::vector<std::string>& command) {
  std::string exec;
  for (const auto& argument : command) {
    std::string part;
    for (char c : argument) {
      if (c == '%') part += "%%";
      else part.push_back(c);
    }
    if (NeedsQuotes(argument)) {
      std::string quoted = "\"";
      for (char c : part) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
      }
      quoted.push_back('"');
      part = quoted;
    }
    if (!exec.empty()) exec.push_back(' ');
    exec += part;
  }
  return EscapeString(exec);
}

std::optional<std::vector<std::string>> ParseExecValue(const std::string& value) {
  const std::string text = UnescapeString(value);
  std::vector<std::string> arguments;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
      ++i;
      continue;
    }
    std::string argument;
    bool quoted = false;
    if (text[i] == '"') {
      quoted = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i];
        // Inside quotes a backslash is dropped only before one of these four characters; before
        // any other it is an ordinary character.
        if (c == '\\' && i + 1 < text.size() &&
            std::string_view("\"`$\\").find(text[i + 1]) != std::string_view::npos) {
          argument.push_back(text[i + 1]);
          i += 2;
          continue;
        }
        if (c == '"') {
          closed = true;
          ++i;
          break;
        }
        argument.push_back(c);
        ++i;
      }
      if (!closed) return std::nullopt;
      // A closing quote must end the argument: "a"b makes the whole value invalid.
      if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') return std::nullopt;
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') argument.push_back(text[i++]);
    }
    // Unquoted field codes are left out, as there are no files or names to put in their place. The
    // test runs before "%%" is reduced, so an argument "%f" composed as "%%f" is kept and comes
    // back as "%f".
    if (!quoted && IsFieldCode(argument)) continue;
    arguments.push_back(ReplaceDoublePercent(argument));
  }
  // A quoted empty string can reach this point as first argument, but it names no program.
  if (arguments.empty() || arguments[0].empty()) return std::nullopt;
  return arguments;
}

bool WriteDesktopEntry(const std::string& path, const DesktopEntry& entry, std::string& error) {
  if (entry.command.empty()) {
    error = path + ": no program to start";
    return false;
  }
  std::string content = std::string(kGroup) + "\n";
  content += "Type=Application\n";
  content += "Version=1.0\n";
  content += "Name=" + EscapeString(entry.name) + "\n";
  // Optional keys are left out when empty; ReadDesktopEntry gives an empty string for a missing
  // key, so the entry reads back the same.
  if (!entry.comment.empty()) content += "Comment=" + EscapeString(entry.comment) + "\n";
  if (!entry.icon.empty()) content += "Icon=" + EscapeString(entry.icon) + "\n";
  content += "Exec=" + ComposeExecValue(entry.command) + "\n";
  if (!entry.workingFolder.empty()) content += "Path=" + EscapeString(entry.workingFolder) + "\n";
  content += "Terminal=false\n";
  return WriteFileAtomically(path, content, 0755, error);
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  DesktopEntry entry;
  std::string line;
  bool inGroup = false;
  std::string type;
  std::optional<std::string> exec;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Each header switches reading on or off, so a Name or Exec in another group cannot replace
      // that of the main one.
      inGroup = line == kGroup;
      continue;
    }
    if (!inGroup) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t start = equals + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    const std::string raw = line.substr(start);
    // Keys must match exactly, so a translated "Name[de]" is ignored. Exec stays raw because
    // ParseExecValue removes the escapes itself; doing it twice would lose backslashes.
    if (key == "Type") type = raw;
    else if (key == "Exec") exec = raw;
    else if (key == "Name") entry.name = UnescapeString(raw);
    else if (key == "Comment") entry.comment = UnescapeString(raw);
    else if (key == "Icon") entry.icon = UnescapeString(raw);
    else if (key == "Path") entry.workingFolder = UnescapeString(raw);
  }
  if (type != "Application") {
    error = path + ": not an application entry";
    return std::nullopt;
  }
  auto command = exec ? ParseExecValue(*exec) : std::nullopt;
  if (!command) {
    error = path + ": no valid Exec line";
    return std::nullopt;
  }
  entry.command = std::move(*command);
  return entry;
}

bool StartDesktopEntry(const std::string& path, std::string& error, pid_t* pid) {
  const auto entry = ReadDesktopEntry(path, error);
  if (!entry) return false;
  StartRequest request;
  // ReadDesktopEntry returns only entries with a non-empty first argument, so index 0 exists.
  request.program = entry->command[0];
  request.arguments.assign(entry->command.begin() + 1, entry->command.end());
  request.workingFolder = entry->workingFolder;
  return StartProgram(request, error, pid);
}

bool CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& workingFolder,
                    const std::vector<std::string>& arguments, const std::string& description, std::string& error) {
  DesktopEntry entry;
  std::filesystem::path link(linkPath);
  // "Report.desktop" shows as "Report"; with another extension the full file name is kept.
  entry.name = link.extension() == ".desktop" ? link.stem().string() : link.filename().string();
  entry.comment = description;
  entry.workingFolder = workingFolder;
  struct stat info {};
  // The regular file test is needed because folders usually have the execute bit as well.
  const bool program = ::stat(targetPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                       ::access(targetPath.c_str(), X_OK) == 0;
  if (program) {
    entry.icon = "application-x-executable";
    entry.command.push_back(targetPath);
    entry.command.insert(entry.command.end(), arguments.begin(), arguments.end());
  } else {
    entry.icon = "text-x-generic";
    // Anything else is handed to xdg-open, which picks the user's application for it; arguments
    // are used only for programs.
    entry.command = {"xdg-open", targetPath};
  }
  return WriteDesktopEntry(linkPath, entry, error);
}

}  // namespace tavrin
