/*
 * Turns command descriptions into help text and parses command lines against those same
 * descriptions. ParseArguments translates the options into getopt_long tables and collects the
 * results in ParsedArguments; ParseOrReport wraps it for a single command, answering help and
 * errors itself. ParseProgramCall runs the same parser over the program's own options, stops at
 * the command name and hands the remaining words back for that command to parse later. Because
 * getopt works on global variables, two parses must not run at the same time.
 */
#include "platform/CommandLine.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace tavrin {
namespace {

constexpr int kHelpValue = 'h';
// Options without a short name get values above every character.
constexpr int kFirstLongValue = 256;
// Column where the help of an option starts; CommandHelp and ProgramHelp pad their labels up to
// it.
constexpr size_t kHelpColumn = 26;
constexpr size_t kLineWidth = 79;

// Builds "-t, --table=NAME"; without a short name four spaces stand in for "-t, ", so the long
// names line up.
std::string OptionLabel(const OptionDef& option) {
  std::string label = option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string("    ");
  label += "--";
  label += option.longName;
  if (option.valueName != nullptr) label += std::string("=") + option.valueName;
  return label;
}

// Words of text after indent, wrapped at the line width; the first line
// continues whatever the caller has written (first columns wide).
std::string Wrap(const std::string& text, size_t first, size_t indent) {
  std::string result;
  size_t column = first;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The 1 counts the space before the word: at column 70 a word of 8 letters ends at 79 and
    // still fits, one of 9 moves to the next line. Breaking only when column is past indent means
    // a word wider than a whole line is written as it is, not preceded by an empty line.
    if (column > indent && column + 1 + word.size() > kLineWidth) {
      result += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent || (column == indent && !result.empty() && result.back() != ' ')) {
      result += ' ';
      ++column;
    }
    result += word;
    column += word.size();
    start = end + 1;
  }
  return result;
}

// Repeats after partial writes and interrupted calls. Any other failure drops the rest of the text
// without telling the caller.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}

// Finds the option behind a getopt value by repeating the numbering of ParseArguments: options
// without a short name count up from 256 in list order. With short names 't', none, none the
// values are 't', 256 and 257. Both loops must number alike, or a value would name the wrong
// option.
const OptionDef* FindOption(const CommandDef& command, int value) {
  int next = kFirstLongValue;
  for (const OptionDef& option : command.options) {
    const int optionValue = option.shortName != 0 ? option.shortName : next++;
    if (optionValue == value) return &option;
  }
  return nullptr;
}

}  // namespace

std::string CommandUsage(const std::string& program, const CommandDef& command) {
  std::string text;
  // Seven spaces match the width of "usage: ", so further forms align under the first. An empty
  // synopsis string gives just the program and command name.
  for (size_t i = 0; i < command.synopsis.size(); ++i) {
    text += std::string(i == 0 ? "usage: " : "       ") + program + " " + command.name +
            (command.synopsis[i][0] != '\0' ? std::string(" ") + command.synopsis[i] : std::string()) + "\n";
  }
  return text;
}

std::string CommandHelp(const std::string& program, const CommandDef& command) {
  std::string text = CommandUsage(program, command) + "\n" + command.summary + "\n";
  if (command.description != nullptr && command.description[0] != '\0') {
    std::string paragraph;
    // The loop also handles the terminating zero, so the last paragraph is written without needing
    // a line end. Each '\n' closes a paragraph and a blank line goes before each one: "A\nB" comes
    // out as A and B with an empty line between them.
    for (const char* c = command.description;; ++c) {
      if (*c == '\n' || *c == '\0') {
        text += paragraph.empty() ? "\n" : "\n" + Wrap(paragraph, 0, 0) + "\n";
        paragraph.clear();
        if (*c == '\0') break;
      } else {
        paragraph += *c;
      }
    }
  }
  text += "\noptions:\n";
  std::vector<OptionDef> all = command.options;
  all.push_back({"help", 'h', nullptr, "show this help and exit"});
  for (const OptionDef& option : all) {
    std::string line = "  " + OptionLabel(option);
    // A label of up to 24 characters, its two leading spaces included, leaves at least two spaces
    // before the help; a longer one gets a line to itself.
    if (line.size() + 2 > kHelpColumn) {
      line += "\n" + std::string(kHelpColumn, ' ');
    } else {
      line += std::string(kHelpColumn - line.size(), ' ');
    }
    text += line + Wrap(option.help, kHelpColumn, kHelpColumn) + "\n";
  }
  return text;
}

bool ParsedArguments::Has(const std::string& name) const {
  for (const auto& [key, value] : values_) {
    if (key == name) return true;
  }
  return false;
}

// Later entries overwrite found, which is how a repeated option ends with its last value. An
// absent option gives nullopt, a flag that was given gives an empty string.
std::optional<std::string> ParsedArguments::Value(const std::string& name) const {
  std::optional<std::string> found;
  for (const auto& [key, value] : values_) {
    if (key == name) found = value;
  }
  return found;
}

bool ParseArguments(const std::vector<std::string>& arguments, const CommandDef& command, ParsedArguments& parsed,
                    std::string& error) {
  // Clears what an earlier parse left, so a reused object does not mix two command lines.
  parsed = ParsedArguments();
  // "+": stop at the first operand; ":": a missing value is told apart from
  // an unknown option.
  std::string shortOptions = command.stopAtFirstOperand ? "+:h" : ":h";
  std::vector<option> longOptions;
  int next = kFirstLongValue;
  for (const OptionDef& def : command.options) {
    // Must advance next exactly as FindOption does.
    const int value = def.shortName != 0 ? def.shortName : next++;
    const int hasArgument = def.valueName != nullptr ? required_argument : no_argument;
    longOptions.push_back({def.longName, hasArgument, nullptr, value});
    if (def.shortName != 0) {
      shortOptions += def.shortName;
      // The colon tells getopt that this letter takes a value, as required_argument does for the
      // long name.
      if (def.valueName != nullptr) shortOptions += ':';
    }
  }
  longOptions.push_back({"help", no_argument, nullptr, kHelpValue});
  // getopt_long finds the end of the table by this all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt_long wants writable char pointers and reorders them, so it works on copies. The command
  // name fills argv[0], which getopt skips. storage must not change once argv points into its
  // strings.
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(command.name);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  // getopt keeps its state in globals: 0 starts a fresh scan.
  optind = 0;
  // Keeps getopt from printing its own messages; the caller gets them through error.
  opterr = 0;
  for (;;) {
    const int value = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (value == -1) break;
    // Parsing goes on after a help option, so a wrong option later on the line is still an error.
    if (value == kHelpValue) {
      parsed.help_ = true;
      continue;
    }
    if (value == '?' || value == ':') {
      // getopt has moved past the option it refuses (argv is permuted in place).
      const std::string given = optind > 0 && optind <= argc ? argv[static_cast<size_t>(optind - 1)] : "";
      // optopt holds the value of a known option used wrongly, the letter of an unknown short
      // option, or 0 for an unknown long one. So a flag written as "--all=x" is found here and
      // reported as taking no value.
      const OptionDef* known = FindOption(command, optopt);
      if (known != nullptr && optopt != 0) {
        const std::string name = std::string("--") + known->longName;
        error = value == ':' ? "option '" + name + "' needs a value (" + known->valueName + ")"
                             : "option '" + name + "' takes no value";
      } else if (optopt != 0 && optopt < kFirstLongValue) {
        error = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
      } else if (value == ':') {
        error = "option '" + given + "' needs a value";
      } else {
        // Cuts the value off: "--bogus=3" is reported as '--bogus'.
        error = "unknown option '" + given.substr(0, given.find('=')) + "'";
      }
      return false;
    }
    const OptionDef* def = FindOption(command, value);
    if (def == nullptr) {
      error = "unknown option";
      return false;
    }
    // Stored under the long name with dashes even when the short form was given, so Has("--table")
    // also finds "-t".
    parsed.values_.emplace_back(std::string("--") + def->longName, def->valueName != nullptr && optarg ? optarg : "");
  }
  // By now getopt has moved the operands behind the options, or stopped at the first operand in
  // "+" mode, so everything from optind on is an operand.
  for (int i = optind; i < argc; ++i) parsed.positional_.push_back(argv[static_cast<size_t>(i)]);
  // Comes before the operand counts so that help can be asked for without the operands a command
  // requires.
  if (parsed.help_) return true;
  const size_t count = parsed.positional_.size();
  if (count < command.minPositional) {
    error = count == 0 ? "missing operand" : "missing operand after '" + parsed.positional_.back() + "'";
    return false;
  }
  if (count > command.maxPositional) {
    // The index maxPositional is the first operand too many: with a limit of 1, "a b" names b.
    error = "unexpected operand '" + parsed.positional_[command.maxPositional] + "'";
    return false;
  }
  return true;
}

// Descriptors left at -1 mean that text is collected in out and err.
CommandIo::CommandIo(std::string program, bool process) : program_(std::move(program)) {
  if (process) {
    outFd_ = STDOUT_FILENO;
    errFd_ = STDERR_FILENO;
  }
}

void CommandIo::Out(std::string_view text) {
  if (outFd_ >= 0) WriteAll(outFd_, text);
  else out.append(text);
}

void CommandIo::ErrRaw(std::string_view text) {
  if (errFd_ >= 0) WriteAll(errFd_, text);
  else err.append(text);
}

// Reduces several line ends at the end to one: "bad\n\n" is written as the program's name, ": bad"
// and a single line end. The whole line goes out through one ErrRaw call.
void CommandIo::Error(std::string_view text) {
  std::string line = program_ + ": ";
  line.append(text);
  while (line.size() > 1 && line.back() == '\n' && line[line.size() - 2] == '\n') line.pop_back();
  if (line.back() != '\n') line += '\n';
  ErrRaw(line);
}

bool CommandIo::ErrorIsTerminal() const { return errFd_ >= 0 && ::isatty(errFd_) == 1; }

int UsageError(const CommandDef& command, const std::string& reason, CommandIo& io) {
  io.Error(command.name + std::string(": ") + reason);
  io.ErrRaw(CommandUsage(io.Program(), command));
  io.ErrRaw("Try '" + io.Program() + " " + command.name + " --help' for more information.\n");
  return kExitUsage;
}

// The result is an exit code to return at once, or nullopt when parsed is ready for use; 0 here
// means help was printed, not that the command did its work.
std::optional<int> ParseOrReport(const std::vector<std::string>& arguments, const CommandDef& command,
                                 ParsedArguments& parsed, CommandIo& io) {
  std::string error;
  if (!ParseArguments(arguments, command, parsed, error)) return UsageError(command, error, io);
  if (parsed.HelpAsked()) {
    io.Out(CommandHelp(io.Program(), command));
    return 0;
  }
  return std::nullopt;
}

namespace {

std::string ProgramUsage(const ProgramDef& program) {
  std::string usage = std::string("usage: ") + program.name;
  for (const OptionDef& option : program.options) {
    usage += std::string(" [--") + option.longName + (option.valueName ? std::string(" ") + option.valueName : "") + "]";
  }
  return usage + " [--help] [--version] COMMAND [ARGUMENTS]\n";
}

int ProgramUsageError(const ProgramDef& program, const std::string& reason, CommandIo& io) {
  io.Error(reason);
  io.ErrRaw(ProgramUsage(program));
  io.ErrRaw(std::string("Try '") + program.name + " --help' for more information.\n");
  return kExitUsage;
}

}  // namespace

std::string ProgramHelp(const ProgramDef& program) {
  std::string text = ProgramUsage(program) + "\n" + Wrap(program.summary, 0, 0) + "\n\ncommands:\n";
  // Starts at the length of "help", which is listed below without being in program.commands. No
  // name may be longer than width, because width + 2 - name.size() is unsigned and would wrap
  // round.
  size_t width = 4;
  for (const CommandDef* command : program.commands) width = std::max(width, std::string(command->name).size());
  auto line = [&](const std::string& name, const std::string& summary) {
    // Two spaces before the name column and two after it put summaries at width + 4: a longest
    // name of 7 gives column 11, where wrapped lines start as well.
    text += "  " + name + std::string(width + 2 - name.size(), ' ') + Wrap(summary, width + 4, width + 4) + "\n";
  };
  for (const CommandDef* command : program.commands) line(command->name, command->summary);
  line("help", "the help of a command (the same as COMMAND --help)");
  text += "\noptions:\n";
  std::vector<OptionDef> all = program.options;
  all.push_back({"help", 'h', nullptr, "show this help and exit"});
  all.push_back({"version", 0, nullptr, "show the version and exit"});
  for (const OptionDef& option : all) {
    std::string label = "  " + OptionLabel(option);
    // Unlike in CommandHelp, a label too long for the column keeps its help on the same line, two
    // spaces on.
    label += std::string(label.size() + 2 > kHelpColumn ? 2 : kHelpColumn - label.size(), ' ');
    text += label + Wrap(option.help, label.size(), kHelpColumn) + "\n";
  }
  text += std::string("\nRun '") + program.name + " COMMAND --help' for the options of a command.\n";
  text += Wrap(program.exitStatus, 0, 0) + "\n";
  return text;
}

ProgramCall ParseProgramCall(const ProgramDef& program, const std::vector<std::string>& arguments, CommandIo& io) {
  ProgramCall call;
  // A nameless command carries the program's options through the ordinary parser. Stopping at the
  // first operand leaves options after the command name to that command, and SIZE_MAX lets any
  // number of words follow.
  CommandDef global = {"", {}, "", "", program.options, 0, SIZE_MAX, true};
  global.options.push_back({"version", 0, nullptr, ""});
  std::string error;
  if (!ParseArguments(arguments, global, call.options, error)) {
    call.exitCode = ProgramUsageError(program, error, io);
    return call;
  }
  // Help wins when both options are given.
  if (call.options.HelpAsked() || call.options.Has("--version")) {
    io.Out(call.options.HelpAsked() ? ProgramHelp(program)
                                    : std::string(program.name) + " " + program.version + "\n");
    call.exitCode = 0;
    return call;
  }
  const std::vector<std::string>& operands = call.options.Positional();
  if (operands.empty()) {
    call.exitCode = ProgramUsageError(program, "no command given", io);
    return call;
  }
  call.arguments.assign(operands.begin() + 1, operands.end());
  const auto find = [&program](const std::string& name) -> const CommandDef* {
    for (const CommandDef* command : program.commands) {
      if (name == command->name) return command;
    }
    return nullptr;
  };
  // Tested before the lookup, so "help" is answered here even if program.commands has an entry of
  // that name.
  if (operands[0] == "help") {
    if (call.arguments.empty()) {
      io.Out(ProgramHelp(program));
      call.exitCode = 0;
    } else if (const CommandDef* command = call.arguments.size() == 1 ? find(call.arguments[0]) : nullptr) {
      io.Out(CommandHelp(program.name, *command));
      call.exitCode = 0;
    } else {
      call.exitCode = ProgramUsageError(program, "help: no command '" + call.arguments[0] + "'", io);
    }
    return call;
  }
  call.command = find(operands[0]);
  if (call.command == nullptr) call.exitCode = ProgramUsageError(program, "unknown command '" + operands[0] + "'", io);
  return call;
}

}  // namespace tavrin
