// The command-line conventions of tavrin-cli, tavrin-devices and the
// program, run as a user runs them: help on standard output with exit 0, a
// reason with every usage error, one message prefix, a final line end,
// "--" and "-", output in the order written, and man pages that document
// exactly the commands and options that the help lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/handheld/CliSupport.h"
#include "tests/handheld/TestSupport.h"

namespace tavrin {
namespace {

using test::CommandResult;
using test::RunProgram;

std::string Stage(const std::string& program) { return test::StageDir() + "/" + program; }

// Without TAVRIN_SOURCE_DIR the path is taken from the working directory. A file that cannot be
// opened gives an empty string rather than an error, so the caller has to check for that, as the
// man page test does.
std::string SourceFile(const std::string& path) {
  const char* source = std::getenv("TAVRIN_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// rfind with position 0 can match only at the very beginning, so a long text is not searched to
// its end. An empty start matches every text, which the case table below relies on for rows that
// expect nothing in particular on standard output.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Every message on standard error begins with the program's name and ends
// with a line end.
void ExpectMessages(const std::string& program, const CommandResult& result) {
  // Silence is allowed here. The return also keeps back() from being called on an empty string,
  // which is undefined.
  if (result.err.empty()) return;
  EXPECT_TRUE(StartsWith(result.err, program + ": ")) << result.err;
  EXPECT_EQ(result.err.back(), '\n') << result.err;
}

class CliConventions : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a build without the staged programs
    // reports skipped tests and not a row of failures.
    if (!std::filesystem::exists(Stage("tavrin-cli")) || !std::filesystem::exists(Stage("tavrin-devices")))
      GTEST_SKIP() << "the staged programs are not built";
    // The folder is asked for under the running test's own name, so the databases and exports of
    // one test do not mix with those of another.
    folder_ = test::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string folder_;
};

TEST_F(CliConventions, HelpVersionAndUsageErrors) {
  // The space and the line end belong to the expected text: with the program's name in front, a
  // version row checks the complete line and not just its first word.
  const std::string version = std::string(" ") + TAVRIN_VERSION_TEXT + "\n";
  // One command line for each row. Exit code 2 stands for a command line that is refused as
  // written, such as an unknown option or a missing operand. Exit code 1 stands for one that
  // parses but whose work then fails, such as a file that cannot be opened or a database name that
  // is not allowed.
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int exitCode;
    // Left empty in the failing rows, where it matches whatever was written and so checks nothing.
    std::string outStart;  // standard output begins with this
    // Unlike outStart, an empty text is a real demand here: the program must then have written
    // nothing at all to standard error.
    std::string errStart;  // standard error begins with this (empty: nothing on it)
  } cases[] = {
      {"tavrin-cli", {"--help"}, 0, "usage: tavrin-cli [--help]", ""},
      {"tavrin-cli", {"-h"}, 0, "usage: tavrin-cli [--help]", ""},
      {"tavrin-cli", {"help"}, 0, "usage: tavrin-cli [--help]", ""},
      {"tavrin-cli", {"export", "--help"}, 0, "usage: tavrin-cli export SOURCE", ""},
      {"tavrin-cli", {"show", "-h", "--bogus-after-help"}, 2, "", "tavrin-cli: show: unknown option '--bogus-after-help'"},
      {"tavrin-cli", {"help", "restore"}, 0, "usage: tavrin-cli restore BACKUP.pdb", ""},
      {"tavrin-cli", {"--version"}, 0, "tavrin-cli" + version, ""},
      {"tavrin-cli", {}, 2, "", "tavrin-cli: no command given\nusage: "},
      {"tavrin-cli", {"frobnicate"}, 2, "", "tavrin-cli: unknown command 'frobnicate'\n"},
      {"tavrin-cli", {"--frob", "show"}, 2, "", "tavrin-cli: unknown option '--frob'\n"},
      {"tavrin-cli", {"help", "frobnicate"}, 2, "", "tavrin-cli: help: no command 'frobnicate'\n"},
      {"tavrin-cli", {"show"}, 2, "", "tavrin-cli: show: missing operand\nusage: tavrin-cli show"},
      {"tavrin-cli", {"show", "a.pdb", "b.pdb"}, 2, "", "tavrin-cli: show: unexpected operand 'b.pdb'\n"},
      {"tavrin-cli", {"show", "--bogus", "a.pdb"}, 2, "", "tavrin-cli: show: unknown option '--bogus'\n"},
      {"tavrin-cli", {"show", "-x", "a.pdb"}, 2, "", "tavrin-cli: show: unknown option '-x'\n"},
      {"tavrin-cli", {"string", "a.rs", "1", "--raw=yes"}, 2, "", "tavrin-cli: string: option '--raw' takes no value\n"},
      {"tavrin-cli", {"string", "a.rs", "x1"}, 2, "", "tavrin-cli: string: ID must be a number from 0 to 65535, not 'x1'\n"},
      {"tavrin-cli", {"export", "a.dbf", "--table"}, 2, "", "tavrin-cli: export: option '--table' needs a value (NAME)\n"},
      {"tavrin-cli", {"export", "a.dbf", "--table", "a"}, 2, "", "tavrin-cli: export: option '--output' (-o FILE) is needed\n"},
      {"tavrin-cli", {"export", "a.dbf", "-o", "x.pdb"}, 2, "", "tavrin-cli: export: say what to export: --table NAME or --sql QUERY\n"},
      {"tavrin-cli", {"export", "a.dbf", "-t", "a", "-o", "x.pdb", "-e", "7"}, 2, "",
       "tavrin-cli: export: option '--edition' takes a number from 0 to 4\n"},
      {"tavrin-cli", {"export", "a.dbf", "-t", "a", "-o", "x.pdb", "-n", "../up"}, 1, "",
       "tavrin-cli: The database name \"../up\" must not hold '/'"},
      {"tavrin-cli", {"export", "a.dbf", "-t", "a", "-o", "x.pdb", "-n", "two\nlines"}, 1, "",
       "tavrin-cli: The database name must not hold a line break"},
      {"tavrin-cli", {"export", "a.dbf", "-t", "a", "-o", "x.pdb", "-n", "x..y"}, 1, "",
       "tavrin-cli: The database name \"x..y\" must not hold '..'"},
      // "--" ends the options: a file whose name begins with a dash.
      {"tavrin-cli", {"show", "--", "-dash.pdb"}, 1, "", "tavrin-cli: -dash.pdb: cannot be opened as a handheld database\n"},
      {"tavrin-cli", {"dump", "--", "--help"}, 1, "", "tavrin-cli: --help: cannot be opened as a handheld database\n"},
      {"tavrin-devices", {"--help"}, 0, "usage: tavrin-devices [--store FOLDER]", ""},
      {"tavrin-devices", {"add-phone", "--help"}, 0, "usage: tavrin-devices add-phone NAME", ""},
      {"tavrin-devices", {"--version"}, 0, "tavrin-devices" + version, ""},
      {"tavrin-devices", {}, 2, "", "tavrin-devices: no command given\n"},
      {"tavrin-devices", {"add-phone", "X", "--phone-total", "abc"}, 2, "",
       "tavrin-devices: add-phone: option '--phone-total' takes a size (bytes, or a number with K or M), not 'abc'\n"},
      {"tavrin-devices", {"add-phone", "X", "--connection", "-4"}, 2, "",
       "tavrin-devices: add-phone: option '--connection' takes a number, not '-4'\n"},
      {"tavrin-devices", {"add-phone"}, 2, "", "tavrin-devices: add-phone: missing operand\n"},
      {"tavrin-devices", {"connectivity", "maybe"}, 2, "", "tavrin-devices: connectivity: say on or off, not 'maybe'\n"},
      {"tavrin-devices", {"list", "extra"}, 2, "", "tavrin-devices: list: unexpected operand 'extra'\n"},
      {"tavrin-devices", {"--store"}, 2, "", "tavrin-devices: option '--store' needs a value (FOLDER)\n"},
      {"tavrin-devices", {"backup", "phone9"}, 1, "", "tavrin-devices: no phone phone9\n"},
      {"Tavrin", {"--help"}, 0, "usage: Tavrin", ""},
      {"Tavrin", {"--version"}, 0, "Tavrin" + version, ""},
  };
  for (const Case& c : cases) {
    // The staged path goes first as the program to run; the row's arguments follow unchanged, so
    // an argument such as "two\nlines" arrives as one word.
    std::vector<std::string> arguments = {Stage(c.program)};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult result = RunProgram(arguments);
    // The label rebuilds the command line, so that a failure tells which row it belongs to. The
    // checks are EXPECT and not ASSERT, so one failing row does not hide those after it.
    std::string label = c.program;
    for (const std::string& argument : c.arguments) label += " " + argument;
    EXPECT_EQ(result.exitCode, c.exitCode) << label << "\n" << result.err;
    EXPECT_TRUE(StartsWith(result.out, c.outStart)) << label << "\n" << result.out;
    if (c.errStart.empty()) {
      EXPECT_EQ(result.err, "") << label;
    } else {
      EXPECT_TRUE(StartsWith(result.err, c.errStart)) << label << "\n" << result.err;
    }
    if (c.exitCode == 0) {
      EXPECT_EQ(result.out.back(), '\n') << label;
    }
    // The reason is already pinned to the beginning of the text by errStart, so finding the usage
    // anywhere shows that it comes after the reason. The search text is also found in a command's
    // own usage: "usage: tavrin-cli" is the beginning of "usage: tavrin-cli show".
    if (c.exitCode == 2 && c.program != "Tavrin") {
      EXPECT_NE(result.err.find("usage: " + c.program), std::string::npos) << label << ": the usage follows the reason";
    }
    ExpectMessages(c.program, result);
  }
}

// The words a help text names: its commands ("  name   summary" lines under
// "commands:") and its long options.
std::set<std::string> HelpCommands(const std::string& help) {
  std::set<std::string> names;
  // The 10 is the length of "commands:\n", so reading begins on the first line below the heading.
  // The help must contain that heading.
  std::istringstream lines(help.substr(help.find("commands:\n") + 10));
  std::string line;
  // The first blank line ends the list, which keeps the sections after it from being read as
  // commands.
  while (std::getline(lines, line) && !line.empty()) {
    // A name begins in the third column. A line indented deeper has a space there and is passed
    // over as the continuation of a summary. For "  show   Prints it" the next space is at 6, so 6
    // - 2 = 4 characters are taken: "show". If no space follows, the rest of the line is the name.
    if (line.size() > 2 && line[2] != ' ') names.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> options;
  // An option must begin and end with a letter, so neither a bare "--" nor a trailing dash is
  // taken, and "--raw=yes" gives "--raw". Short options do not match. The expression is static
  // because building one is slow and this function runs once for each command's help.
  static const std::regex kOption("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

// A man page as the text it shows: roff dashes and font changes undone.
std::string ManText(const std::string& page) {
  // The dashes have to be undone before LongOptions can see any option: "\fB\-\-table\fR" first
  // becomes "\fB--table\fR" and then, without the font changes, "--table". Macro requests such as
  // ".B" are left in place, since the search for command entries needs them.
  std::string text = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

// Compares in both directions: what the help names must be in the man page, and each long option
// in the man page must be in the help. An option added to or removed from only one of them fails
// the test.
TEST_F(CliConventions, ManPagesDocumentWhatTheHelpLists) {
  for (const std::string program : {"tavrin-cli", "tavrin-devices", "Tavrin"}) {
    // Only the page of the main program differs from its program in spelling: "Tavrin" is
    // documented in tavrin.1.
    const std::string man = ManText(SourceFile("resources/man/" + std::string(program == "Tavrin" ? "tavrin" : program) + ".1"));
    // An unreadable page would come back empty and fail once for every option; stopping here names
    // the real cause.
    ASSERT_FALSE(man.empty()) << program;
    const CommandResult help = RunProgram({Stage(program), "--help"});
    ASSERT_EQ(help.exitCode, 0);
    // Begins with the options of the general help and grows by those of each command, because the
    // man page describes them all in one text.
    std::set<std::string> helpOptions = LongOptions(help.out);
    // The main program is checked for its options only; its help is not searched for a command
    // list.
    if (program != "Tavrin") {
      const std::set<std::string> commands = HelpCommands(help.out);
      // Guards the loop below: if the layout of the help changed so that HelpCommands found next
      // to nothing, the loop would pass without having checked anything.
      EXPECT_GE(commands.size(), 5u) << help.out;
      for (const std::string& command : commands) {
        // An entry is the command's name directly after a .B, .BI or .BR request, so a mention in
        // running text does not count. The word boundary keeps "show" from being satisfied by a
        // longer word such as "shows".
        EXPECT_TRUE(std::regex_search(man, std::regex("\\.B[IR]? " + command + "\\b")))
            << program << " man page has no entry for " << command;
        // The help command needs an entry in the page like the others, but its own --help is not
        // asked for.
        if (command == "help") continue;
        const CommandResult commandHelp = RunProgram({Stage(program), command, "--help"});
        ASSERT_EQ(commandHelp.exitCode, 0) << command;
        for (const std::string& option : LongOptions(commandHelp.out)) helpOptions.insert(option);
      }
    }
    for (const std::string& option : helpOptions) {
      EXPECT_NE(man.find(option), std::string::npos) << program << " man page does not document " << option;
    }
    // This direction finds options that were dropped from the programs but are still described. It
    // needs the complete set, so it has to come after the command loop.
    for (const std::string& option : LongOptions(man)) {
      EXPECT_EQ(helpOptions.count(option), 1u) << program << " man page documents " << option << ", the help does not";
    }
  }
}

// Exports one table twice, to a file and to "-", and then feeds the bytes back through standard
// input, so that both directions of "-" are measured against the ordinary file.
TEST_F(CliConventions, DashIsStandardInputAndOutput) {
  const std::string database = folder_ + "/items.db";
  const CommandResult made = RunProgram({"sqlite3", database,
                                         "CREATE TABLE Items (Id INTEGER, Label VARCHAR(10));"
                                         "INSERT INTO Items VALUES (1, 'one'), (2, 'two');"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The exports below reach the database through this data source by its name, "dsn:CliItems", so
  // it must be registered before them.
  test::AddUserDataSource("CliItems", "Driver=SQLite3\nDatabase=" + database + "\n");
  const std::string file = folder_ + "/items.pdb";
  const CommandResult exported = test::RunCli({"export", "dsn:CliItems", "-t", "Items", "-o", file, "-e", "3"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const CommandResult toStdout = test::RunCli({"export", "dsn:CliItems", "-t", "Items", "-o", "-", "-e", "3"});
  ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
  // Standard output carries the database itself, so the result line has to go to standard error; a
  // line mixed into the output would damage the file that a user pipes on.
  EXPECT_EQ(toStdout.err, "tavrin-cli: wrote standard output: 2 records, 2 fields, source kind 4\n");
  // The same database as the file; only the header's dates may differ.
  const std::vector<uint8_t> bytes = test::ReadFileBytes(file);
  // Asserted first, because the comparisons below cut both byte sequences at the same places.
  ASSERT_EQ(toStdout.out.size(), bytes.size());
  // The header's three dates of four bytes each take up bytes 36 to 47. The two exports may run in
  // different seconds, so the bytes before 36 and from 48 on are compared and those twelve are
  // left out.
  EXPECT_EQ(toStdout.out.substr(0, 36), std::string(bytes.begin(), bytes.begin() + 36));
  EXPECT_EQ(toStdout.out.substr(48), std::string(bytes.begin() + 48, bytes.end()));

  const CommandResult shown = test::RunCli({"show", file});
  // The input is what the export wrote to standard output, so this is the pipe a user would build:
  // export to "-", then show from "-".
  const CommandResult fromStdin = test::RunCli({"show", "-"}, toStdout.out);
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, shown.out);
  const CommandResult dumped = test::RunCli({"dump", "-"}, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  // With no path to print, the dump names its input "-". The length is that of all the bytes sent
  // in, which shows that standard input was read to its end.
  EXPECT_TRUE(StartsWith(dumped.out, "file: -\nlength: " + std::to_string(bytes.size()) + "\n")) << dumped.out;
  // --sql without --name names the database after the output file.
  const std::string named = folder_ + "/Morning Prices.pdb";
  ASSERT_EQ(test::RunCli({"export", "dsn:CliItems", "--sql", "select Label from Items", "-o", named}).exitCode, 0);
  // The name is the file's own name without folder and extension: ".../Morning Prices.pdb" gives
  // "Morning Prices", with the space kept.
  EXPECT_NE(test::RunCli({"show", named}).out.find("name: Morning Prices\n"), std::string::npos);
  // The command line is well formed, so this is exit code 1 and not 2: the name is found to be
  // missing only when the export needs it.
  EXPECT_EQ(test::RunCli({"export", "dsn:CliItems", "--sql", "select Label from Items", "-o", "-"}).exitCode, 1)
      << "standard output has no name to give the database";
}

TEST_F(CliConventions, MessagesAndOutputKeepTheirOrderAndProgressShowsOnATerminalOnly) {
  // More rows than a handheld database holds: the notice on stderr comes
  // before the result line on stdout.
  const std::string database = folder_ + "/long.db";
  // 65600 rows are 65 more than the 65535 that are exported, so the program has to give its notice
  // about the rows left out.
  const CommandResult made = RunProgram(
      {"sqlite3", database,
       "CREATE TABLE Notes (Body TEXT);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65600) "
       "INSERT INTO Notes SELECT 'row ' || i FROM n;"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  test::AddUserDataSource("CliLong", "Driver=SQLite3\nDatabase=" + database + "\n");
  const std::string out = folder_ + "/long.pdb";
  // The last argument puts standard error into the same stream as standard output; merged.out then
  // holds both in the order in which they were written.
  const CommandResult merged =
      RunProgram({Stage("tavrin-cli"), "export", "dsn:CliLong", "-t", "Notes", "-o", out, "-e", "3"}, "", true);
  ASSERT_EQ(merged.exitCode, 0) << merged.out;
  const size_t notice = merged.out.find("tavrin-cli: ");
  const size_t wrote = merged.out.find("wrote " + out);
  // Both positions must be real before they are compared: npos is the largest size_t, so a missing
  // result line would otherwise pass as coming after the notice.
  ASSERT_NE(notice, std::string::npos) << merged.out;
  ASSERT_NE(wrote, std::string::npos) << merged.out;
  EXPECT_LT(notice, wrote) << merged.out;
  // The merged output is not a terminal, so the progress text, which rewrites its own line, must
  // not be in it.
  EXPECT_EQ(merged.out.find("exported"), std::string::npos) << "no progress into a pipe";

  // On a terminal (script(1) gives the program one) the progress is shown.
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
  // script takes the command as one string and hands it to a shell, so the output path is quoted
  // to stay one word.
  const std::string command = Stage("tavrin-cli") + " export dsn:CliLong -t Notes -o '" + out + "' -e 3";
  // The -e option makes script return the program's exit code, without which the check below would
  // say nothing about the export. The typescript goes to /dev/null because the output is read from
  // the stream.
  const CommandResult terminal = RunProgram({"/usr/bin/script", "-qec", command, "/dev/null"});
  EXPECT_EQ(terminal.exitCode, 0) << terminal.out;
  // The carriage return is what lets each progress text overwrite the last. The total is 65535 and
  // not 65600: progress counts the rows that are exported, so it reaches 100%.
  EXPECT_NE(terminal.out.find("\rtavrin-cli: exported 65535 of 65535 rows (100%)"), std::string::npos) << terminal.out;
}

}  // namespace
}  // namespace tavrin
