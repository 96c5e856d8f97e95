#pragma once
// What the command-line programs share: the description of a command (its
// synopsis, options and help text, from which --help and the usage lines are
// made), option parsing with getopt_long, and the output streams with the
// program's name before every message.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Exit codes: 1 the work failed, 2 the command line was wrong.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct OptionDef {
  const char* longName;       // without the dashes: "table"
  char shortName;             // 0 for none
  const char* valueName;      // nullptr for a flag, else "NAME"
  const char* help;
};

struct CommandDef {
  const char* name;
  // One synopsis line (after "tavrin-cli NAME ") per form of the command.
  std::vector<const char*> synopsis;
  const char* summary;        // one line for the command list
  const char* description;    // paragraphs for --help
  std::vector<OptionDef> options;
  size_t minPositional = 0;
  size_t maxPositional = 0;
  // Options end at the first operand (the program's own options before a
  // command name); otherwise options and operands mix.
  bool stopAtFirstOperand = false;
};

// The help text of a command of program: usage lines, description and
// options.
std::string CommandHelp(const std::string& program, const CommandDef& command);
// "usage: PROGRAM NAME ..." lines of a command.
std::string CommandUsage(const std::string& program, const CommandDef& command);

class ParsedArguments {
 public:
  const std::vector<std::string>& Positional() const { return positional_; }
  // name with its dashes: "--table".
  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  bool HelpAsked() const { return help_; }

 private:
  friend bool ParseArguments(const std::vector<std::string>&, const CommandDef&, ParsedArguments&, std::string&);
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> values_;  // name, value ("" for a flag); the last one counts
  bool help_ = false;
};

// Parses the arguments after the command name with getopt_long (options and
// operands in any order, "--" ends the options, "-" is an operand). -h and
// --help are accepted by every command. False with the reason in error for
// an unknown option, a missing or unexpected value, or a wrong number of
// operands.
bool ParseArguments(const std::vector<std::string>& arguments, const CommandDef& command, ParsedArguments& parsed,
                    std::string& error);

// Where a command writes. The default collects everything in out and err
// (tests run commands in process); ForProcess writes to the process's
// standard output and error at once, unbuffered, so the two interleave in
// the order they were written.
class CommandIo {
 public:
  // process: write to the process's streams; otherwise collect.
  explicit CommandIo(std::string program, bool process = false);
  const std::string& Program() const { return program_; }

  // Output text as it is (the caller adds line ends).
  void Out(std::string_view text);
  // A message for the user on the error stream: the program's name first,
  // a line end added when the text has none.
  void Error(std::string_view text);
  // Text on the error stream as it is (progress lines).
  void ErrRaw(std::string_view text);
  // True when the error stream is a terminal (progress is shown there only).
  bool ErrorIsTerminal() const;
  bool Streaming() const { return outFd_ >= 0; }
  int OutFd() const { return outFd_; }

  std::string out;
  std::string err;

 private:
  std::string program_;
  int outFd_ = -1;
  int errFd_ = -1;
};

// The reason of a usage error, the command's usage and where help is.
int UsageError(const CommandDef& command, const std::string& reason, CommandIo& io);

// Parses for a command; on --help prints the help (exit 0), on an error the
// usage error (exit 2). Returns nothing when the command should go on.
std::optional<int> ParseOrReport(const std::vector<std::string>& arguments, const CommandDef& command,
                                 ParsedArguments& parsed, CommandIo& io);

// A program made of commands ("PROGRAM [OPTIONS] COMMAND [ARGUMENTS]"):
// its own options come before the command; --help, -h, --version and
// "help [COMMAND]" are answered for every program.
struct ProgramDef {
  const char* name;
  const char* version;
  const char* summary;                   // one line under the usage
  std::vector<OptionDef> options;        // besides --help and --version
  std::vector<const CommandDef*> commands;
  const char* exitStatus;                // "Exit status: ..." line
};

std::string ProgramHelp(const ProgramDef& program);

// What the program's command line asks for.
struct ProgramCall {
  std::optional<int> exitCode;      // set when it was answered (help, version) or wrong
  ParsedArguments options;          // the program's own options
  const CommandDef* command = nullptr;
  std::vector<std::string> arguments;  // after the command name
};

// Parses the program's options and the command name; help, version and a
// wrong command line are answered on io (exitCode set).
ProgramCall ParseProgramCall(const ProgramDef& program, const std::vector<std::string>& arguments, CommandIo& io);

}  // namespace tavrin
