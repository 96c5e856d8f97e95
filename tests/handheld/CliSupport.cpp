/*
 * Runs programs as child processes and turns what they print into values that tests can compare.
 * RunCli puts the staged path in front of the arguments and hands over to RunProgram, which feeds
 * and drains the pipes and collects the exit code. ShowRows and ShowFieldCodes each take one part
 * of the same "show" output: the CSV after the empty line and the codes in the "field" lines. Such
 * a code then picks the rule in CompareTransferText, which compares codes 2 and 3 as numbers and
 * leaves the rest to ExpectedTransferText.
 */
#include "tests/handheld/CliSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tavrin::test {
namespace {

std::string Format(const char* format, int a, int b, int c) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// Read from the environment at each call. With the variable unset the callers' paths begin at the
// root, as in "/tavrin-cli".
std::string StageDir() {
  const char* stage = std::getenv("TAVRIN_STAGE_DIR");
  return stage ? stage : "";
}

// The first argument is the program, so the list must not be empty; a name without a slash, such
// as "sqlite3", is looked up in PATH. The exit code stays -1 when the pipes or the program cannot
// be made.
CommandResult RunProgram(const std::vector<std::string>& arguments, const std::string& input, bool mergeErrors) {
  CommandResult result;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, mergeErrors ? out[1] : err[1], 2);
  // The child keeps only descriptors 0 to 2. If it still held in[1], it would never see the end of
  // its own standard input.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG=", 5) != 0) environment.push_back(*e);
  }
  environment.push_back("LC_ALL=C");
  std::vector<char*> envp;
  // The pointers are taken only once the list is complete, because a growing vector moves its
  // strings and would leave earlier pointers dangling.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up the child's ends. While it held a write end itself, read would never
  // report the end of that pipe and the loop below would not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    result.err = "cannot start " + arguments[0];
    return result;
  }
  if (!input.empty()) {
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
  }
  close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  // Both pipes are drained together: a child that fills one pipe while the parent waits on the
  // other would block for good.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor and clears its revents, so a finished pipe is not read
        // or counted down again.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, the same as one that never started.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

CommandResult RunCli(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<std::string> all = {StageDir() + "/tavrin-cli"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProgram(all, input);
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    // Marks a record as begun, so a last line without a line break is still kept, while a text
    // that ends in a line break gets no extra empty record.
    any = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      record.push_back(field);
      field.clear();
      records.push_back(record);
      record.clear();
      any = false;
    } else {
      field += c;
    }
  }
  if (any) {
    record.push_back(field);
    records.push_back(record);
  }
  return records;
}

std::vector<std::vector<std::string>> ShowRows(const std::string& showOutput) {
  const size_t blank = showOutput.find("\n\n");
  if (blank == std::string::npos) return {};
  return ParseCsv(showOutput.substr(blank + 2));
}

std::vector<int> ShowFieldCodes(const std::string& showOutput) {
  std::vector<int> codes;
  std::istringstream lines(showOutput);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("field ", 0) != 0) continue;
    // ", code " is 7 characters long and atoi stops at the next comma: "field 1: Id, code 4, ..."
    // gives 4.
    const size_t code = line.find(", code ");
    if (code != std::string::npos) codes.push_back(std::atoi(line.c_str() + code + 7));
  }
  return codes;
}

std::string ExpectedTransferText(int code, const std::string& source, bool isNull) {
  switch (code) {
    case 1:
    case 11: {
      // The carriage return is dropped first, so LF and CR LF sources give the same text.
      // "a\tb\r\nc" becomes "a", five spaces, "b\r\nc" for code 1, and ends in "b\nc" for code 11.
      std::string text;
      for (char c : source) {
        if (c == '\r') continue;
        if (c == '\t') {
          text += "     ";
        } else if (c == '\n' && code == 1) {
          text += "\r\n";
        } else {
          text += c;
        }
      }
      return text;
    }
    case 4:
    case 5:
    case 9:
    case 12:
    case 13:
    case 14: return isNull ? "0" : source;
    case 10: return !isNull && source != "0" ? "TRUE" : "FALSE";
    case 7: {
      // Neither padded nor with seconds: "08:30:00" gives "8:30", and NULL gives "0:0".
      int hour = 0, minute = 0;
      if (!isNull) std::sscanf(source.c_str(), "%d:%d", &hour, &minute);
      return std::to_string(hour) + ":" + std::to_string(minute);
    }
    case 8:
    case 6: {
      if (isNull) return "";
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      // Parts that are absent stay 0, so a date alone parses too: "2031-12-31" gives "12/31/31".
      // For code 6 a time of midnight is left off.
      std::sscanf(source.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
      std::string text = Format("%02d/%02d/%02d", month, day, year % 100);
      if (code == 6 && (hour != 0 || minute != 0 || second != 0)) text += Format(" %02d:%02d:%02d", hour, minute, second);
      return text;
    }
    default: return "";
  }
}

std::string CompareTransferText(int code, const std::string& source, bool isNull, const std::string& transfer) {
  if (code == 2 || code == 3) {
    const double expected = isNull ? 0.0 : std::strtod(source.c_str(), nullptr);
    const double got = std::strtod(transfer.c_str(), nullptr);
    // Code 3 must agree exactly once both sides are rounded to float. Code 2 may differ by 5e-7 of
    // the expected value, and by 5e-7 outright below 1: for 1000 that is 0.0005.
    const bool same = code == 3 ? static_cast<float>(expected) == static_cast<float>(got)
                                : std::abs(expected - got) <= 5e-7 * std::max(1.0, std::abs(expected));
    return same ? "" : "number " + transfer + " for " + source;
  }
  const std::string expected = ExpectedTransferText(code, source, isNull);
  return expected == transfer ? "" : "'" + transfer + "' for '" + source + "' (expected '" + expected + "')";
}

void AddUserDataSource(const std::string& name, const std::string& body) {
  const char* path = std::getenv("ODBCINI");
  if (path == nullptr) return;
  std::ofstream out(path, std::ios::app);
  out << "[" << name << "]\n" << body << "\n";
}

}  // namespace tavrin::test
