/*
 * Turns the text of a saved export into an ExportJob and back. ReadExportJob loads a regular file
 * of limited size and hands its text to ParseExportJob, which goes line by line, unquotes the
 * value and lets SetKey check and store it; what a complete job needs is tested after the last
 * line. An error gains context on its way out: the reason, then the line number, then the path.
 * FormatExportJob writes the same keys, and WriteExportJob puts that text in a file.
 */
#include "desktop/handheld/ExportJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/AtomicFile.h"

namespace tavrin {
namespace {

// Strips blanks and tabs only. Once a first other character is found a last one exists too, so the
// length needs no second test.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A quoted value: the text between the quotes with its escapes replaced.
bool Unquote(const std::string& quoted, std::string& value, std::string& error) {
  // The caller passes text that starts with a quote, so reading begins at index 1.
  value.clear();
  for (size_t i = 1; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') {
      // The value was trimmed before, so the closing quote must be its last character: "a" b is
      // refused.
      if (i + 1 != quoted.size()) {
        error = "text after the closing quote";
        return false;
      }
      return true;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    // A backslash at the very end has nothing to escape and falls through to the missing-quote
    // error.
    if (++i >= quoted.size()) break;
    switch (quoted[i]) {
      case '"': value += '"'; break;
      case '\\': value += '\\'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      default: error = std::string("unknown escape \\") + quoted[i]; return false;
    }
  }
  error = "a quoted value without its closing quote";
  return false;
}

// True for blanks or a quote that reading back would strip or misread, and for control characters
// and backslashes. A quote further in needs nothing: Select * from "prices" is written bare, as
// only a leading quote starts a quoted value. The empty test comes first because front() and
// back() need a character.
bool NeedsQuotes(const std::string& value) {
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ' || value.front() == '"' || value.front() == '\t' ||
      value.back() == '\t')
    return true;
  for (const char c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return true;
  }
  return false;
}

// The reverse of Unquote for the escapes it knows: C:\data becomes "C:\\data".
std::string Quoted(const std::string& value) {
  if (!NeedsQuotes(value)) return value;
  std::string text = "\"";
  for (const char c : value) {
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default: text += c; break;
    }
  }
  return text + "\"";
}

// Keys match exactly, case included. On false the job keeps the values it had.
bool SetKey(ExportJob& job, const std::string& key, const std::string& value, std::string& error) {
  if (key == "source") job.source = value;
  else if (key == "table") job.table = value;
  else if (key == "sql") job.sql = value;
  else if (key == "name") job.name = value;
  else if (key == "output") job.output = value;
  else if (key == "device") job.device = value;
  else if (key == "user") job.user = value;
  else if (key == "edition") {
    // Exactly one digit is taken, so "02" and "+2" are refused as well as "5".
    if (value.size() != 1 || value[0] < '0' || value[0] > '4') {
      error = "edition is a number from 0 to 4, not '" + value + "'";
      return false;
    }
    job.edition = static_cast<uint8_t>(value[0] - '0');
  } else if (key == "check") {
    if (value != "yes" && value != "no") {
      error = "check is yes or no, not '" + value + "'";
      return false;
    }
    job.check = value == "yes";
  } else {
    error = "unknown key '" + key + "' (the keys are source, table, sql, name, edition, output, device, user, check)";
    return false;
  }
  return true;
}

}  // namespace

// The job is reset first; after a failure it can hold the keys set before the bad line.
bool ParseExportJob(const std::string& text, ExportJob& job, std::string& error) {
  job = ExportJob();
  bool inJob = false;
  bool sawJob = false;
  std::set<std::string> seen;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed ends at the end of the text; start then lies past it and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Returns false so that a refusal is one return statement. Blank and comment lines count
    // towards the number.
    auto fail = [&](const std::string& reason) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    };
    // Runs on the raw line, before comments are skipped and escapes replaced: a control character
    // in a comment is refused, while a written \n passes.
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) return fail("a control character (write it as an escape in quotes)");
    }
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    if (trimmed[0] == '[') {
      if (trimmed != "[job]") return fail("unknown section " + trimmed + " (a job has one [job] section)");
      if (sawJob) return fail("a second [job] section");
      inJob = sawJob = true;
      continue;
    }
    // The first '=' splits the line, so a query such as sql = Select * from a where b = 1 keeps
    // its later ones.
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return fail("not a 'key = value' line");
    const std::string key = Trim(trimmed.substr(0, equals));
    std::string value = Trim(trimmed.substr(equals + 1));
    if (!inJob) return fail("key '" + key + "' before the [job] section");
    if (!seen.insert(key).second) return fail("key '" + key + "' given twice");
    if (!value.empty() && value[0] == '"') {
      std::string reason;
      std::string unquoted;
      if (!Unquote(value, unquoted, reason)) return fail(reason);
      value = unquoted;
    }
    if (value.find('\0') != std::string::npos) return fail("a NUL character");
    std::string reason;
    if (!SetKey(job, key, value, reason)) return fail(reason);
  }
  if (!sawJob) {
    error = "no [job] section";
    return false;
  }
  if (job.source.empty()) {
    error = "the job names no source (source = FILE or dsn:NAME)";
    return false;
  }
  if (!job.table && !job.sql) {
    error = "the job says nothing to export (table = NAME or sql = QUERY)";
    return false;
  }
  if (!job.output && !job.device) {
    error = "the job has nowhere to put the database (output = FILE and/or device = ...)";
    return false;
  }
  return true;
}

bool ReadExportJob(const std::string& path, ExportJob& job, std::string& error) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the type test on the open
  // descriptor then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return false;
  }
  // Tested before the buffer is made, so the file's size bounds the memory: 1048576 bytes pass,
  // one more does not.
  if (static_cast<uint64_t>(info.st_size) > kMaxJobFileBytes) {
    ::close(fd);
    error = path + ": too large for a job file";
    return false;
  }
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // A file that shrank since fstat leaves zero bytes at the end of the buffer; they are cut off
  // here.
  text.resize(got);
  if (!ParseExportJob(text, job, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::string FormatExportJob(const ExportJob& job, const std::optional<std::string>& commentedDevice) {
  std::string text = "# A saved export: tavrin-cli run FILE runs it again.\n[job]\n";
  // An absent value writes no line, while a present but empty one writes "key = " and is read back
  // as present and empty.
  auto line = [&text](const char* key, const std::optional<std::string>& value) {
    if (value) text += std::string(key) + " = " + Quoted(*value) + "\n";
  };
  line("source", job.source);
  line("table", job.table);
  line("sql", job.sql);
  line("name", job.name);
  if (job.edition) text += "edition = " + std::to_string(*job.edition) + "\n";
  line("output", job.output);
  line("device", job.device);
  // Quoting turns a line break in the device into \n, so the text cannot run out of its comment
  // line.
  if (!job.device && commentedDevice) {
    text += "# Also send the database to the handheld:\n# device = " + Quoted(*commentedDevice) + "\n";
  }
  line("user", job.user);
  if (job.user) text += "# The password is never stored: run the job with --password-stdin.\n";
  text += std::string("check = ") + (job.check ? "yes" : "no") + "\n";
  return text;
}

bool WriteExportJob(const std::string& path, const ExportJob& job, const std::optional<std::string>& commentedDevice,
                    std::string& error) {
  return WriteFileAtomically(path, FormatExportJob(job, commentedDevice), 0600, error);
}

}  // namespace tavrin
