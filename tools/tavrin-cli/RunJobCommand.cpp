// run JOB: a saved export run again, as export (and send) would run it.
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "desktop/handheld/ExportJob.h"
#include "tools/tavrin-cli/Commands.h"
#include "tools/tavrin-cli/DeviceCommands.h"
#include "tools/tavrin-cli/ExportShared.h"
#include "tools/tavrin-cli/SourceReopen.h"
#include "tools/tavrin-cli/StdStreams.h"

namespace tavrin::cli {

const CommandDef kRunCommand = {
    "run",
    {"JOB [--password-stdin] [--check]"},
    "runs a saved export (a job file, as File, Save Job As writes it)",
    "A job is an INI file with one [job] section and the keys source (a file, or dsn:NAME), table and/or sql, "
    "name, edition, output (a file) and/or device (the handheld to send to: a phone's serial or name in edition 2, "
    "the Palm user in edition 1, yes in editions 0 and 4), user (the login user) and check (yes or no). Relative "
    "paths are taken from the job file's folder. Unknown keys are refused with their line number.\n"
    "A job whose source asks for a password reads it from standard input with --password-stdin, or asks for it "
    "when standard input is a terminal; the password is never stored in the job.\n"
    "The exit status is that of export (3 when the check found differences), or 1 when the send failed.",
    {
        {"password-stdin", 0, nullptr, "read the password from the first line of standard input"},
        {"check", 0, nullptr, "check the written file even when the job says check = no"},
    },
    1,
    1,
};

namespace {

// Makes a relative path absolute against the job file's folder, not the current one. With the job
// /home/u/jobs/a.ini, ../data/t.dbf becomes /home/u/data/t.dbf. Empty paths, absolute paths and
// "-" come back unchanged.
std::string FromJobFolder(const std::string& jobPath, const std::string& path) {
  if (path.empty() || path[0] == '/' || path == kStandardStream) return path;
  const std::filesystem::path folder = std::filesystem::absolute(jobPath).parent_path();
  return (folder / path).lexically_normal().string();
}

// Asks for the password on the terminal, without echo.
bool AskPassword(const std::string& user, std::string& password) {
  // Without a terminal nothing is read and password stays untouched, so the caller can tell "not
  // asked" from an empty password.
  if (::isatty(STDIN_FILENO) != 1) return false;
  // The prompt goes to standard error, which keeps it out of data written to standard output.
  std::cerr << kProgramName << ": password for " << user << ": " << std::flush;
  termios saved{};
  // If the settings cannot be read, echo is neither switched off nor restored.
  const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
  }
  std::getline(std::cin, password);
  if (quiet) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // The Enter key was not echoed either, so the line is ended here.
  std::cerr << "\n";
  return true;
}

}  // namespace

// Turns the job into an export command line and runs it through the parser and code of export, so
// both follow the same rules. Sending comes afterwards and works on the file that the export
// wrote.
int RunJob(const Arguments& arguments, CommandIo& io) {
  ParsedArguments parsed;
  if (const auto done = ParseOrReport(arguments, kRunCommand, parsed, io)) return *done;
  const std::string& jobPath = parsed.Positional()[0];
  ExportJob job;
  std::string error;
  if (!ReadExportJob(jobPath, job, error)) {
    io.Error(error);
    return kExitFailure;
  }
  const bool sendIt = job.device.has_value();
  SendChoice choice;
  if (job.edition) choice.edition = std::to_string(*job.edition);
  if (sendIt) {
    // -1 stands for a job that names no edition. It falls into the last branch, where the only
    // device value accepted is "yes".
    const int edition = job.edition ? *job.edition : -1;
    if (edition == 1) choice.user = job.device;
    else if (edition == 2) choice.device = job.device;
    else if (*job.device != "yes") {
      io.Error(jobPath + ": device = " + *job.device + " names a handheld; in this edition the device is 'yes'");
      return kExitFailure;
    }
  }

  // rfind with position 0 tests for a prefix only: dsn:Sales is passed on as it stands, while
  // data/dsn:x.dbf is taken as a path.
  std::string source = job.source.rfind("dsn:", 0) == 0 ? job.source : FromJobFolder(jobPath, job.source);
  // Declared at function level because its destructor removes the file, which must still exist
  // when SendFile reads it.
  CScratchFile scratch;
  std::string output;
  if (job.output) {
    output = FromJobFolder(jobPath, *job.output);
  } else {
    if (!scratch.Create(error)) {
      io.Error(error);
      return kExitFailure;
    }
    output = scratch.Path();
  }
  Arguments exportArguments = {"--output", output};
  // Adds an option together with its value, or nothing at all when the job leaves the key out, so
  // export applies its own default.
  auto add = [&exportArguments](const char* option, const std::optional<std::string>& value) {
    if (value) exportArguments.insert(exportArguments.end(), {option, *value});
  };
  add("--table", job.table);
  add("--sql", job.sql);
  add("--name", job.name);
  if (job.edition) add("--edition", std::to_string(*job.edition));
  add("--user", job.user);
  // The command line can only switch the check on; it cannot switch off one that the job asks for.
  if (job.check || parsed.Has("--check")) exportArguments.push_back("--check");
  // Stays empty when no password was obtained, which is different from a password that is an empty
  // string.
  std::optional<std::string> password;
  if (parsed.Has("--password-stdin")) {
    password = ReadPasswordLine();
  } else if (job.user) {
    std::string typed;
    if (AskPassword(*job.user, typed)) password = typed;
  }
  // The "--" ends the options, so a source that begins with a dash is still read as an operand.
  exportArguments.insert(exportArguments.end(), {"--", source});
  ParsedArguments exportParsed;
  if (!ParseArguments(exportArguments, kExportCommand, exportParsed, error)) {
    // The job path is put in front because the rejected arguments came from the job, not from what
    // the user typed.
    io.Error(jobPath + ": " + error);
    return kExitFailure;
  }
  const int exported = RunParsedExport(exportParsed, password, io);
  // A file with differences has still been written, so it goes on to be sent. Any other nonzero
  // status ends the run here.
  if (exported != 0 && exported != kExitDifferences) return exported;
  if (sendIt) {
    const int sent = SendFile(output, choice, io);
    if (sent != 0) return sent;
  }
  // After a successful send the export status still counts, so 3 is returned when the check found
  // differences.
  return exported;
}

}  // namespace tavrin::cli
